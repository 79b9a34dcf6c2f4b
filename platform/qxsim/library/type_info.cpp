#include "library/type_info.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

namespace qx {
namespace {

// Every link is static and keeps one description of each type, so types are equal when their addresses are.
using Type = uint64_t;

// The fields of the descriptions, by offset.
constexpr uint64_t kName = 8;
constexpr uint64_t kOnlyBase = 16;
constexpr uint64_t kBaseCount = 20, kBases = 24;
constexpr uint64_t kQualifiers = 16, kPointee = 24, kMemberOf = 32;

// Of a virtual table, below its address point.
constexpr uint64_t kOffsetToTop = 16, kDynamicType = 8;

constexpr uint32_t kConst = 1, kConstVolatileRestrict = 7, kNoexcept = 0x40;

// A pointer to a member function is null when its address is; one to a data member when its offset is -1.
constexpr uint64_t kNullMemberFunction = 0, kNullDataMember = 16;
constexpr int64_t kNullOffset = -1;

struct BaseEntry {
  Type type;
  int64_t offset_and_flags;

  bool is_virtual() const { return offset_and_flags & 1; }
  bool is_public() const { return offset_and_flags & 2; }
  int64_t offset() const { return offset_and_flags >> 8; }  // for a virtual base, of its offset in the virtual table
};

// One way to a part of an object; a virtual base has several.
struct Subobject {
  Type type;
  uint64_t address;
  bool is_public;
};

class Types {
 public:
  explicit Types(const Memory& memory) : memory_(memory) {}

  uint64_t word(uint64_t address) const { return memory_.load<uint64_t>(address); }
  TypeKind kind(Type type) const { return TypeKind(word(word(type))); }
  std::string_view name(Type type) const { return memory_.string(word(type + kName)); }

  // The whole, then all its bases. Without an object the addresses are made up, and only tell the parts apart.
  std::vector<Subobject> parts(Type type, uint64_t object) const {
    std::vector<Subobject> parts{{type, object, true}};
    for (size_t next = 0; next < parts.size(); ++next) {
      Subobject whole = parts[next];
      if (kind(whole.type) == TypeKind::SingleBase)
        parts.push_back({word(whole.type + kOnlyBase), whole.address, whole.is_public});
      if (kind(whole.type) != TypeKind::ManyBases) continue;
      for (uint32_t i = 0; i < memory_.load<uint32_t>(whole.type + kBaseCount); ++i) {
        auto base = memory_.load<BaseEntry>(whole.type + kBases + i * sizeof(BaseEntry));
        uint64_t address = whole.address + base.offset();
        if (base.is_virtual())
          address = object ? whole.address + word(word(whole.address) + base.offset()) : base.type << 24;
        parts.push_back({base.type, address, whole.is_public && base.is_public()});
      }
    }
    return parts;
  }

  // The base, if it is public and unambiguous.
  std::optional<uint64_t> to_base(Type type, uint64_t object, Type base) const {
    std::set<uint64_t> addresses;
    bool is_public = false;
    for (const Subobject& part : parts(type, object)) {
      if (part.type != base) continue;
      addresses.insert(part.address);
      is_public |= part.is_public;
    }
    if (addresses.size() != 1 || !is_public) return std::nullopt;
    return object ? *addresses.begin() : 0;
  }

  bool has_public_part(Type type, uint64_t object, Type part_type, uint64_t part_address) const {
    std::vector<Subobject> all = parts(type, object);
    return std::any_of(all.begin(), all.end(), [&](const Subobject& part) {
      return part.type == part_type && part.address == part_address && part.is_public;
    });
  }

  bool is_member_function_pointer(Type type) const {
    return kind(type) == TypeKind::MemberPointer && kind(word(type + kPointee)) == TypeKind::Function;
  }

  bool is_pointer(Type type) const { return kind(type) == TypeKind::Pointer || kind(type) == TypeKind::MemberPointer; }

  // A conversion may add qualifiers to what is pointed to, and drop `noexcept`.
  bool keeps_qualifiers(Type from, Type to) const {
    if (!is_pointer(from) || kind(from) != kind(to)) return false;
    if (kind(from) == TypeKind::MemberPointer && word(from + kMemberOf) != word(to + kMemberOf)) return false;
    return !(qualifiers(from) & ~qualifiers(to) & kConstVolatileRestrict) &&
           !(qualifiers(to) & ~qualifiers(from) & kNoexcept);
  }

  // Whether only qualifiers differ. Adding one below the first level needs `const` on all levels above.
  bool is_qualification(Type from, Type to) const {
    while (keeps_qualifiers(from, to)) {
      bool is_const = qualifiers(to) & kConst;
      from = word(from + kPointee);
      to = word(to + kPointee);
      if (from == to) return true;
      if (!is_const) break;
    }
    return false;
  }

  std::optional<uint64_t> convert_pointer(Type from, Type to, uint64_t value) const {
    if (is_qualification(from, to)) return value;
    if (!keeps_qualifiers(from, to)) return std::nullopt;
    Type pointee = word(from + kPointee), wanted = word(to + kPointee);
    if (name(wanted) == "v" && kind(pointee) != TypeKind::Function) return value;
    return to_base(pointee, value, wanted);
  }

 private:
  uint32_t qualifiers(Type pointer) const { return memory_.load<uint32_t>(pointer + kQualifiers); }

  const Memory& memory_;
};

}  // namespace

void write_null_member_pointers(Memory& memory, uint64_t block) {
  memory.store(block + kNullMemberFunction, uint64_t{0});
  memory.store(block + kNullMemberFunction + sizeof(uint64_t), uint64_t{0});  // the adjustment of `this`
  memory.store(block + kNullDataMember, kNullOffset);
}

bool is_nullptr_type(const Memory& memory, Type type) { return Types(memory).name(type) == "Dn"; }

std::optional<uint64_t> match_handler(const Memory& memory, Type wanted, Type thrown, uint64_t object,
                                      uint64_t null_member_pointers) {
  Types types(memory);
  if (types.kind(wanted) == TypeKind::MemberPointer && is_nullptr_type(memory, thrown)) {
    return null_member_pointers + (types.is_member_function_pointer(wanted) ? kNullMemberFunction : kNullDataMember);
  }
  if (types.kind(wanted) == TypeKind::Pointer) {
    if (is_nullptr_type(memory, thrown)) return 0;
    if (types.kind(thrown) != TypeKind::Pointer) return std::nullopt;
    return types.convert_pointer(thrown, wanted, types.word(object));
  }
  if (types.is_qualification(thrown, wanted)) return object;
  return types.to_base(thrown, object, wanted);
}

uint64_t cast_dynamically(const Memory& memory, uint64_t object, Type static_type, Type wanted) {
  Types types(memory);
  uint64_t table = types.word(object);
  uint64_t whole = object + types.word(table - kOffsetToTop);
  Type whole_type = types.word(table - kDynamicType);

  std::set<uint64_t> derived;
  for (const Subobject& part : types.parts(whole_type, whole)) {
    if (part.type == wanted && types.has_public_part(wanted, part.address, static_type, object))
      derived.insert(part.address);
  }
  if (derived.size() == 1) return *derived.begin();

  // Not down, then, but across.
  if (!types.has_public_part(whole_type, whole, static_type, object)) return 0;
  return types.to_base(whole_type, whole, wanted).value_or(0);
}

}  // namespace qx
