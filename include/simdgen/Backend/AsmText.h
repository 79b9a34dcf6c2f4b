// Instructions and data that the exception support writes without going through the code generator.
#pragma once

#include <cstdint>

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"

namespace simdgen {

void emitStoreInstr(llvm::StringRef Reg, const llvm::Twine& Disp, llvm::StringRef Index, llvm::StringRef Base);
void emitStoreAtBase(llvm::StringRef Reg, llvm::StringRef Base);
void emitLoadInstr(llvm::StringRef Reg, const llvm::Twine& Disp, llvm::StringRef Index, llvm::StringRef Base);
void emitLoadAtBase(llvm::StringRef Reg, llvm::StringRef Base);
void emitAndInstr(llvm::StringRef Dst, llvm::StringRef Src, llvm::StringRef Mask);
void emitMoveInstr(llvm::StringRef Dst, llvm::StringRef Src);
void emitLeaInstr(llvm::StringRef Dst, const llvm::Twine& Operand, bool High);
void emitLeaIndexed(llvm::StringRef Dst, const llvm::Twine& Disp, llvm::StringRef Index, llvm::StringRef Base,
                    bool High);
void emitBranchInstr(const llvm::Twine& Target);
void emitLoadSymbolAddress(llvm::StringRef Reg, llvm::StringRef Symbol);

void emitDataBytes(llvm::StringRef Bytes);
void emitULEB128Difference(llvm::StringRef A, llvm::StringRef B);
void emitSLEB128Bytes(int64_t Value);
void emitULEB128Bytes(uint64_t Value);

void emitIdentDirective(const std::string& Text);

}  // namespace simdgen
