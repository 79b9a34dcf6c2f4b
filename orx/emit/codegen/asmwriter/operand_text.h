// The texts of a node's operands as instruction lines write them: register names, constants in decimal, hexadecimal or
// mask-immediate form, address operands, load-time constants and the relocated lines that load a symbol's address.
// Each returns a new text. A text that cannot be formed is empty, and the line that uses it is written all the same.
#pragma once

#include <cstdint>
#include <string>

#include "codegen/machine/loc.h"

struct LTCONST;
struct ME;
struct VALUE;
struct VN;

// The node's machine element, ME_NOP for none, and its location.
ME* VN_Get_Me(const VN* vn);
LOC VN_Get_Location(const VN* vn);

// Register numbers, near frame offsets, mask-immediate counts; signed and far offsets; unsigned constants.
std::string string_of_int(int n);
std::string string_of_long(int64_t n);
std::string string_of_ulong(uint64_t n);

bool VN_In_Register(const VN* vn);
bool VN_In_Mask_Register(const VN* vn);
bool VN_Value_Is_Constant(const VN* vn);
bool VN_Value_Is_Address(const VN* vn);
// Made by a constant generator, and of a constant or an address.
bool VN_Is_Constant_Operand(const VN* vn);

// The name of a scalar register by its hardware number: "%s12", and "%sl", "%fp", "%lr", "%sp", "%tp", "%got", "%plt"
// for 8 to 11 and 14 to 16.
std::string ASM_Scalar_Register_Name(int number);
// The scalar name of the node's register number, whatever its bank: "%s12", and "%sl", "%fp", "%lr", "%sp", "%tp",
// "%got", "%plt" for 8 to 11 and 14 to 16.
std::string VN_Register_Text(const VN* vn);
std::string VN_Vector_Register_Text(const VN* vn);
std::string VN_Mask_Register_Text(const VN* vn);
// By the bank of the register; empty for a mask register and outside registers.
std::string VN_Bank_Register_Text(const VN* vn);

// The register, else the constant of a constant generator, else nothing. The _Mimm forms write the constant as a mask
// immediate, the _Bank forms the register by its bank.
std::string VN_Operand_Text(const VN* vn);
std::string VN_Operand_Text_Mimm(const VN* vn);
std::string VN_Bank_Operand_Text(const VN* vn);
std::string VN_Bank_Operand_Text_Mimm(const VN* vn);

// Integers in decimal by their signedness, floating values as their bit pattern; empty for any other type.
std::string Const_Text(const VALUE* constant);
std::string VN_Constant_Text(const VN* vn);
// The integer plus `addend`.
std::string VN_Constant_Plus_Text(const VN* vn, int64_t addend);
// Integers alone.
std::string Operand_Integer_Text(const VALUE* constant);
// "(count)digit". `word_select` picks the first register's word of a 128-bit value, which is its upper half.
std::string Const_Mimm_Text(const VALUE* constant, bool word_select);
std::string VN_Mimm_Text(const VN* vn, bool word_select);
// "0x" and 8, 16 or 32 digits, most significant first.
std::string Const_Float_Hex_Text(const VALUE* constant);
std::string Hex8_Text(uint32_t word);

// "disp(index,base)", "disp(index)", "disp(,base)" or "disp".
std::string ASM_Address_Text(const std::string& displacement, const std::string& index, const std::string& base);
// Of three nodes, any of which may be null. An index of 0 is left out.
std::string VN_Address_Text(const VN* displacement, const VN* index, const VN* base);
// With `plus8`, for the upper word of a pair, 8 bytes further.
std::string VN_Address_Text_Plus8(const VN* displacement, const VN* index, const VN* base, bool plus8);
// The lines, but for the last newline, that put a frame slot's address into %s13.
std::string ASM_Frame_Address_S13_Text(LOC location);

// A routine's name, or a variable's packet and its offset, or the frame-size symbol; a sum or a difference as its
// expression.
std::string Ltconst_Text(const LTCONST* ltconst, bool with_offset);
std::string VN_Ltconst_Text(const VN* vn, bool with_offset);
// "@", "@CALL_", "@PC_", "@PLT_", "@GOT_", "@GOTOFF_" or "@TLS_GD_", by the symbol and P3OPT_generate_pic_object.
std::string ASM_Symbol_Reloc_Prefix(bool global, bool plt, bool call);
std::string ASM_Data_Reloc_Prefix(bool global, bool thread);
// The whole lines that put the symbol's address into the register.
std::string ASM_Symbol_Address_Lines(const std::string& symbol, const std::string& reg, bool global, bool plt,
                                     bool call);

// Sets the vector length from the node's operand at `position`.
std::string VN_Lvl_Line(const VN* vn, int position);
