// Reads the descriptions of C++ types that the compiler leaves in the program, for `catch` and `dynamic_cast`.
#pragma once

#include <optional>

#include "core/memory.h"

namespace qx {

// The class of a description. No virtual routine of one is ever called, so its table just holds this number.
enum class TypeKind : uint64_t { Other, SingleBase, ManyBases, Pointer, MemberPointer, Function };

// A thrown nullptr converts to a null pointer to member of either kind, which a handler receives by its address: the
// block that `null_member_pointers` names, of this size, filled by write_null_member_pointers.
constexpr uint64_t kNullMemberPointersSize = 24;
void write_null_member_pointers(Memory& memory, uint64_t block);
bool is_nullptr_type(const Memory& memory, uint64_t type);

// What a handler for `wanted` receives, if it takes the object: the address of a base, or a pointer's converted value.
std::optional<uint64_t> match_handler(const Memory& memory, uint64_t wanted, uint64_t thrown_type, uint64_t object,
                                      uint64_t null_member_pointers = 0);

// Null when the cast fails.
uint64_t cast_dynamically(const Memory& memory, uint64_t object, uint64_t static_type, uint64_t wanted);

}  // namespace qx
