/*
 * Spells single assembly lines as text and passes them to the VOM output routines. Loads, stores
 * and indexed address computations share one helper for their operand, and the short forms only
 * fix some of its parts. Constant data goes through emitDataBytes, which picks the directive, and
 * the LEB128 routines encode into a local buffer before they call it.
 */
#include "simdgen/Backend/AsmText.h"

#include "llvm/Support/LEB128.h"
#include "vom/directives.h"

using llvm::StringRef;
using llvm::Twine;

namespace simdgen {

static void emitLine(const Twine& Text) { VOM_Instruction(Text.str()); }

// The result is a string, as a Twine would refer to temporaries that end with the call. An empty
// index keeps its comma, so base %s1 with 0x0 gives 0x0(,%s1).
static std::string address(const Twine& Disp, StringRef Index, StringRef Base) {
  return (Disp + "(" + Index + "," + Base + ")").str();
}

void emitStoreInstr(StringRef Reg, const Twine& Disp, StringRef Index, StringRef Base) {
  emitLine("st\t" + Reg + "," + address(Disp, Index, Base));
}

void emitLoadInstr(StringRef Reg, const Twine& Disp, StringRef Index, StringRef Base) {
  emitLine("ld\t" + Reg + "," + address(Disp, Index, Base));
}

void emitStoreAtBase(StringRef Reg, StringRef Base) { emitStoreInstr(Reg, "0x0", "", Base); }
void emitLoadAtBase(StringRef Reg, StringRef Base) { emitLoadInstr(Reg, "0x0", "", Base); }
void emitAndInstr(StringRef Dst, StringRef Src, StringRef Mask) { emitLine("and\t" + Dst + "," + Src + "," + Mask); }
void emitMoveInstr(StringRef Dst, StringRef Src) { emitLine("or\t" + Dst + ",0," + Src); }
void emitBranchInstr(const Twine& Target) { emitLine("b.l.t\t" + Target); }

void emitLeaInstr(StringRef Dst, const Twine& Operand, bool High) {
  emitLine((High ? "lea.sl\t" : "lea\t") + Dst + "," + Operand);
}

void emitLeaIndexed(StringRef Dst, const Twine& Disp, StringRef Index, StringRef Base, bool High) {
  emitLeaInstr(Dst, address(Disp, Index, Base), High);
}

// All three steps work on one register, so their order is fixed: the low part is loaded, then
// masked, then serves as the base to which the high part is added.
void emitLoadSymbolAddress(StringRef Reg, StringRef Symbol) {
  emitLeaInstr(Reg, Symbol + "@LO", /*High=*/false);
  emitAndInstr(Reg, Reg, "(32)0");
  emitLeaIndexed(Reg, Symbol + "@HI", "", Reg, /*High=*/true);
}

void emitDataBytes(StringRef Bytes) {
  if (Bytes.empty()) return;
  // A lone zero byte is caught here and does not become an empty string. Later, the bytes 'a',
  // 'b', 0 are passed as "ab", as the directive adds the terminator itself.
  if (Bytes.size() == 1)
    VOM_Byte(Bytes.front());
  else if (Bytes.back() == '\0')
    VOM_Asciz(Bytes.drop_back());
  else
    VOM_String(Bytes.data(), Bytes.size());
}

void emitULEB128Difference(StringRef A, StringRef B) { emitLine(".uleb128\t" + A + "-" + B); }

// A LEB128 byte carries seven bits, so 64 bits need ten bytes.
constexpr size_t LongestLEB128 = 10;

void emitSLEB128Bytes(int64_t Value) {
  uint8_t Bytes[LongestLEB128];
  emitDataBytes({reinterpret_cast<char*>(Bytes), llvm::encodeSLEB128(Value, Bytes)});
}

void emitULEB128Bytes(uint64_t Value) {
  uint8_t Bytes[LongestLEB128];
  emitDataBytes({reinterpret_cast<char*>(Bytes), llvm::encodeULEB128(Value, Bytes)});
}

void emitIdentDirective(const std::string& Text) { VOM_Ident(Text.c_str()); }

}  // namespace simdgen
