// Constants, and static initialisers as the kit's constant trees: clang evaluates each initialiser, and its value
// becomes integers, floating values, addresses and aggregates.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "clang/AST/APValue.h"
#include "clang/AST/IgnoreExpr.h"
#include "clang/AST/RecordLayout.h"
#include "converter.h"
#include "kit/operations.h"
#include "region.h"

namespace qxc {

using namespace clang;

namespace {

// A run of at least this many equal elements of an array becomes one repeat.
constexpr size_t min_repeat = 2;

// Splits the encoding into two words. A float or double fits in `low` and leaves `high` untouched;
// an 80-bit x87 value puts its upper 16 bits in `high`.
kit::FloatValue floatBits(const llvm::APFloat& value) {
  const llvm::APInt bits = value.bitcastToAPInt();
  kit::FloatValue result;
  result.low = bits.extractBitsAsZExtValue(std::min(64u, bits.getBitWidth()), 0);
  if (bits.getBitWidth() > 64) result.high = bits.extractBitsAsZExtValue(bits.getBitWidth() - 64, 64);
  return result;
}

// Decides whether neighbours in an array may share one repeat. False is the cautious answer, as it
// only makes the list longer, so kinds that are not compared, such as strings, count as different.
// Types are compared by pointer.
bool sameConstant(const kit::a_constant* a, const kit::a_constant* b) {
  if (a == b) return true;
  if (a->kind != b->kind || a->type != b->type) return false;
  switch (a->kind) {
    case kit::ck_integer: return a->integer.value == b->integer.value && a->integer.high == b->integer.high;
    case kit::ck_float: return a->float_value == b->float_value;
    case kit::ck_complex: return a->float_value == b->float_value && a->imag_value == b->imag_value;
    case kit::ck_address:
      return a->address.kind == b->address.kind && a->address.variable == b->address.variable &&
             a->address.offset == b->address.offset;
    // Two aggregates count as equal only when both are empty, that is, entirely zero. Aggregates
    // with elements are not compared in depth.
    case kit::ck_aggregate: return !a->first_constant && !b->first_constant;
    default: return false;
  }
}

// A union's aggregate without a designator initialises this member, so the callers compare against
// it to see whether they need one. Null when the record has no named field.
const FieldDecl* firstNamedField(const RecordDecl* record) {
  for (const FieldDecl* field : record->fields())
    if (!field->isUnnamedBitfield()) return field;
  return nullptr;
}

// An initialiser as written, without its parentheses and the constant wrapping that clang gives the elements of a
// compound literal at file scope, which hides a nested list or a string.
const Expr* written(const Expr* init) {
  return IgnoreExprNodes(init, IgnoreParensSingleStep, [](Expr* e) {
    auto* constant = dyn_cast<ConstantExpr>(e);
    return constant ? constant->getSubExpr() : e;
  });
}

}  // namespace

// A member of no size has no element in an aggregate: the readers of initialisers pass over it.
bool Converter::takesNoStorage(const FieldDecl* member) const {
  // The order of the tests matters: a flexible array member has an incomplete type, whose size
  // must not be asked for. A zero-length array or an empty struct is what passes.
  return !member->isBitField() && !member->getType()->isIncompleteType() &&
         context_.getTypeSizeInChars(member->getType()).isZero();
}

kit::a_constant* Converter::newConstant(kit::a_constant_kind kind, kit::a_type* type) {
  auto* constant = kit::il_new<kit::a_constant>();
  constant->kind = kind;
  constant->type = type;
  return constant;
}

kit::a_constant* Converter::integerConstant(kit::a_type* type, uint64_t value) {
  kit::a_constant* constant = newConstant(kit::ck_integer, type);
  constant->integer.value = value;
  return constant;
}

kit::a_constant* Converter::integerConstant(QualType clang_type, const llvm::APSInt& value) {
  // Types above 64 bits have their own representation; the code below handles the rest.
  if (context_.getTypeSize(clang_type) > 64) return wideConstant(type(clang_type), value);
  kit::a_constant* constant = newConstant(kit::ck_integer, type(clang_type));
  // The extension follows the value's own signedness: a signed -1 fills both words with ones,
  // while an unsigned 4294967295 leaves `high` at 0.
  const llvm::APSInt wide = value.extend(128);
  constant->integer.value = wide.extractBitsAsZExtValue(64, 0);
  constant->integer.high = wide.extractBitsAsZExtValue(64, 64);
  return constant;
}

kit::a_constant* Converter::floatConstant(QualType clang_type, const llvm::APFloat& value) {
  kit::a_constant* constant = newConstant(kit::ck_float, type(clang_type));
  constant->float_value = floatBits(value);
  return constant;
}

kit::a_constant* Converter::stringConstant(const StringLiteral* literal, uint64_t array_size) {
  kit::a_type* literal_type = type(literal->getType());
  kit::a_constant* constant = newConstant(kit::ck_string, literal_type);
  const unsigned char_size = literal->getCharByteWidth();
  const llvm::StringRef bytes = literal->getBytes();
  // The length counts the terminator but does not exceed the array; a size of 0 means no limit.
  // "abc" takes 4 bytes, `char s[3] = "abc"` takes 3, and `char s[10] = "abc"` takes 4 and leaves
  // the rest to the zero filling. With 4-byte characters, L"ab" takes 12.
  const uint64_t length = std::min<uint64_t>(bytes.size() + char_size, array_size ? array_size : bytes.size() + char_size);
  auto* text = static_cast<char*>(kit::il_allocate(length + 1));
  // Copies no more than the literal has, and no more than the array can hold.
  memcpy(text, bytes.data(), std::min<uint64_t>(bytes.size(), length));
  constant->string.value = text;
  constant->string.length = length;
  constant->string.char_size = uint8_t(char_size);
  return constant;
}

kit::a_constant* Converter::zeroConstantOf(kit::a_type* type) {
  const kit::a_type* skipped = kit::skip_typedefs(type);
  // An aggregate without elements stands for an object that is zero throughout, so arrays and
  // records need no list. Pointers and enumerations fall to the default and become an integer 0 of
  // their type.
  switch (skipped ? skipped->kind : kit::tk_error) {
    case kit::tk_float: return newConstant(kit::ck_float, type);
    case kit::tk_complex: return newConstant(kit::ck_complex, type);
    case kit::tk_array:
    case kit::tk_struct:
    case kit::tk_union:
    case kit::tk_vector: return newConstant(kit::ck_aggregate, type);
    default: return integerConstant(type, 0);
  }
}

kit::a_constant* Converter::zeroConstant(QualType clang_type) { return zeroConstantOf(type(clang_type)); }

bool Converter::isZeroConstant(const kit::a_constant* constant) const {
  // The callers drop trailing constants for which this is true, so it must not be true by mistake.
  // An address, a string, a repeat and a designator all count as not zero, even when the repeat or
  // designator holds a zero.
  switch (constant->kind) {
    case kit::ck_integer: return !constant->integer.value && !constant->integer.high;
    // Minus zero is not zero.
    case kit::ck_float: return constant->float_value == kit::FloatValue();
    case kit::ck_complex: return constant->float_value == kit::FloatValue() && constant->imag_value == kit::FloatValue();
    case kit::ck_aggregate:
      // An aggregate without elements is zero, and so is one whose nested aggregates all are.
      for (const kit::a_constant* element = constant->first_constant; element; element = element->next)
        if (!isZeroConstant(element)) return false;
      return true;
    default: return false;
  }
}

// Turns an evaluated value into a constant, calling itself through arrayConstant and
// structConstant for nested parts. Null means that the problem has been reported, and each caller
// must pass it on and not link it. `where` serves only for the position of reports and may be
// null.
kit::a_constant* Converter::constantFromValue(QualType clang_type, const APValue& value, const Expr* where) {
  const SourceLocation location = where ? where->getExprLoc() : SourceLocation();
  switch (value.getKind()) {
    case APValue::None:
    // An element that has no value becomes a zero of its type.
    case APValue::Indeterminate: return zeroConstant(clang_type);
    case APValue::Int: return integerConstant(clang_type, value.getInt());
    case APValue::Float:
      // A plain floating value cannot fill a complex constant, which needs both parts, so this
      // case goes to the report at the end.
      if (clang_type->isComplexType()) break;
      return floatConstant(clang_type, value.getFloat());
    case APValue::ComplexFloat: {
      kit::a_constant* constant = newConstant(kit::ck_complex, type(clang_type));
      constant->float_value = floatBits(value.getComplexFloatReal());
      constant->imag_value = floatBits(value.getComplexFloatImag());
      return constant;
    }
    case APValue::LValue: return addressConstant(clang_type, value, where);
    case APValue::Array: return arrayConstant(clang_type, value, where);
    case APValue::Struct: return structConstant(clang_type, value, where);
    case APValue::Union: {
      kit::a_constant* aggregate = newConstant(kit::ck_aggregate, type(clang_type));
      const FieldDecl* member = value.getUnionField();
      // A union without an active member is all zero, which the empty aggregate already says.
      if (!member) return aggregate;
      kit::a_constant* member_value = constantFromValue(member->getType(), value.getUnionValue(), where);
      if (!member_value) return nullptr;
      // The first named member is what an element without a designator initialises, so its value
      // can stand alone.
      if (member == firstNamedField(clang_type->castAs<RecordType>()->getDecl())) {
        aggregate->first_constant = member_value;
        return aggregate;
      }
      // The designator names the member; its value is both its own and the element after it.
      kit::a_constant* designator = newConstant(kit::ck_designator, member_value->type);
      designator->field = field(member);
      designator->first_constant = member_value;
      designator->next = member_value;
      aggregate->first_constant = designator;
      return aggregate;
    }
    case APValue::Vector: {
      kit::a_constant* aggregate = newConstant(kit::ck_aggregate, type(clang_type));
      const QualType element = clang_type->castAs<VectorType>()->getElementType();
      kit::a_constant** tail = &aggregate->first_constant;
      // All elements are listed, trailing zeros too, unlike those of an array.
      for (unsigned i = 0; i < value.getVectorLength(); ++i) {
        kit::a_constant* item = constantFromValue(element, value.getVectorElt(i), where);
        if (!item) return nullptr;
        *tail = item;
        tail = &item->next;
      }
      return aggregate;
    }
    default: break;
  }
  unsupported(location, "this initial value is not supported");
  return nullptr;
}

kit::a_constant* Converter::arrayConstant(QualType clang_type, const APValue& value, const Expr* where) {
  // A variable or unknown bound gives null here; flexible array members get past this because
  // flexibleArray gives them a bound first.
  const ConstantArrayType* array = context_.getAsConstantArrayType(clang_type);
  if (!array) {
    unsupported(where ? where->getExprLoc() : SourceLocation(), "an initialised array needs a constant bound");
    return nullptr;
  }
  const QualType element_type = array->getElementType();
  const uint64_t count = array->getSize().getZExtValue();
  // Clang stores the leading elements one by one and a single filler for the remainder: for `int
  // a[10] = {1, 2}` that may be 2 elements and a filler for 8.
  const unsigned initialized = value.getArrayInitializedElts();
  std::vector<kit::a_constant*> elements;
  for (unsigned i = 0; i < initialized && i < count; ++i) {
    elements.push_back(constantFromValue(element_type, value.getArrayInitializedElt(i), where));
    if (!elements.back()) return nullptr;
  }
  kit::a_constant* filler = nullptr;
  // The filler is converted only when some element takes it, so an unused one cannot cause a
  // report.
  if (value.hasArrayFiller() && count > initialized) {
    filler = constantFromValue(element_type, value.getArrayFiller(), where);
    if (!filler) return nullptr;
  }
  // Checked before arrayAggregate merges runs and drops zeros, because afterwards the positions of
  // the elements can no longer be seen.
  if (!listsElementsInPlace(count, elements, filler, where ? where->getExprLoc() : SourceLocation())) return nullptr;
  return arrayAggregate(type(clang_type), elements, filler, count > initialized ? count - initialized : 0);
}

// clang numbers the elements of an initialiser list in 32 bits, and puts an element designated past that at a place
// it wraps to. An array that long with a value other than zero could not be stored in a section anyway: it is refused
// at its line, before wrong data is written.
bool Converter::listsElementsInPlace(uint64_t count, const std::vector<kit::a_constant*>& elements,
                                     const kit::a_constant* filler, SourceLocation where) {
  constexpr uint64_t listed_elements_limit = std::numeric_limits<uint32_t>::max();
  // Arrays up to the limit pass without a look at their elements, which keeps the common case
  // cheap.
  if (count <= listed_elements_limit) return true;
  // When all elements are zero, a wrapped position makes no difference, so such an array is
  // accepted at any length.
  const bool zero = (!filler || isZeroConstant(filler)) &&
                    std::all_of(elements.begin(), elements.end(), [&](auto* element) { return isZeroConstant(element); });
  if (zero) return true;
  unsupported(where, "an array of more than 4294967295 elements with initial values other than zero is not supported");
  return false;
}

// The elements after the last one that is not zero are left to the zero filling; a run of equal elements is a
// repeat. The filler, when there is one, stands for the last `filled` elements.
kit::a_constant* Converter::arrayAggregate(kit::a_type* array_type, std::vector<kit::a_constant*> elements,
                                           kit::a_constant* filler, uint64_t filled) {
  // A zero filler says the same as no filler. Dropping it allows the trailing zeros before it to
  // go as well: {1, 0, 0} keeps one element. With another filler those zeros must stay, since they
  // hold the filler's place in the array.
  if (filler && isZeroConstant(filler)) filler = nullptr;
  if (!filler)
    while (!elements.empty() && isZeroConstant(elements.back())) elements.pop_back();
  kit::a_constant* aggregate = newConstant(kit::ck_aggregate, array_type);
  kit::a_constant** tail = &aggregate->first_constant;
  auto append = [&](kit::a_constant* item, uint64_t times) {
    // The repeat takes the item's place in the list and holds it as its child. A single element is
    // linked directly, without a wrapper.
    if (times >= min_repeat) {
      kit::a_constant* repeat = newConstant(kit::ck_init_repeat, item->type);
      repeat->first_constant = item;
      repeat->count = times;
      item = repeat;
    }
    *tail = item;
    tail = &item->next;
  };
  // Only neighbours are merged: {0, 0, 5, 5, 5, 7} becomes a repeat of 0 two times, a repeat of 5
  // three times and a plain 7. The first constant of a run is linked and the others are left out.
  for (size_t i = 0; i < elements.size();) {
    size_t run = 1;
    while (i + run < elements.size() && sameConstant(elements[i], elements[i + run])) ++run;
    append(elements[i], run);
    i += run;
  }
  // Appended last and without comparison to the run before it, so equal values there give two
  // repeats in a row.
  if (filler && filled) append(filler, filled);
  return aggregate;
}

kit::a_constant* Converter::structConstant(QualType clang_type, const APValue& value, const Expr* where) {
  const RecordDecl* record = clang_type->castAs<RecordType>()->getDecl();
  kit::a_constant* aggregate = newConstant(kit::ck_aggregate, type(clang_type));
  // Collected first and linked only at the end, because finishMembers may still remove trailing
  // zeros.
  std::vector<kit::a_constant*> members;
  kit::a_constant* flexible = nullptr;
  for (const FieldDecl* member : record->fields()) {
    // Unnamed bit-fields are padding and have no element; counting one would shift all the members
    // after it.
    if (member->isUnnamedBitfield()) continue;
    if (member->getType()->isIncompleteArrayType()) {
      const APValue& elements = value.getStructField(member->getFieldIndex());
      // The member's own type has no bound, so the length comes from the evaluated array. Without
      // elements the member adds nothing to the constant.
      if (elements.isArray() && elements.getArraySize() > 0) {
        flexible = flexibleElements(arrayConstant(flexibleArray(member, elements.getArraySize()), elements, where),
                                    elements.getArraySize());
        if (!flexible) return nullptr;
      }
      // A flexible array member is the last member, so nothing can follow it.
      break;
    }
    if (takesNoStorage(member)) continue;
    members.push_back(constantFromValue(member->getType(), value.getStructField(member->getFieldIndex()), where));
    if (!members.back()) return nullptr;
  }
  finishMembers(members, flexible);
  kit::a_constant** tail = &aggregate->first_constant;
  for (kit::a_constant* member : members) {
    *tail = member;
    tail = &member->next;
  }
  return aggregate;
}

// The members of a record's constant, then the elements of its flexible array member, if it has any. The members are
// positional, so the zeros before the elements stay; without elements, the trailing zeros are left to the zero
// filling. The elements make the object larger, zero or not.
void Converter::finishMembers(std::vector<kit::a_constant*>& members, kit::a_constant* flexible) {
  // For `struct { int a, b; char d[]; }`, the values {1, 0} followed by elements of d keep the 0,
  // or the elements would land in b. Without those elements only the 1 remains.
  if (flexible) {
    members.push_back(flexible);
    return;
  }
  while (!members.empty() && isZeroConstant(members.back())) members.pop_back();
}

// A flexible array member is as long as its initialiser, trailing zeros included: where the aggregate leaves them to
// the zero filling, a designated zero for its last element keeps them.
kit::a_constant* Converter::flexibleElements(kit::a_constant* elements, uint64_t count) {
  // A string constant carries its own length and needs no marker; null is a failure that was
  // already reported.
  if (!elements || elements->kind != kit::ck_aggregate) return elements;
  // Counts how far the list reaches, as the index after its last element. A repeat advances by its
  // count, and a designator sets the position outright. For {1, 0, 0} the aggregate holds only the
  // 1, so `given` is 1 of 3, and a zero designated at index 2 is added.
  uint64_t given = 0;
  kit::a_constant** tail = &elements->first_constant;
  for (kit::a_constant* element = elements->first_constant; element; element = element->next) {
    given = element->kind == kit::ck_init_repeat ? given + element->count
            : element->kind == kit::ck_designator ? element->index + 1
                                                   : given + 1;
    tail = &element->next;
  }
  if (given >= count) return elements;
  // Typedefs are skipped first, since the element type is read from the array type itself.
  kit::a_type* element_type = kit::skip_typedefs(elements->type)->type;
  kit::a_constant* last = newConstant(kit::ck_designator, element_type);
  last->index = count - 1;
  last->first_constant = zeroConstantOf(element_type);
  *tail = last;
  return elements;
}

// The array that a flexible array member's initialiser makes of it: `count` elements.
QualType Converter::flexibleArray(const FieldDecl* member, uint64_t count) {
  const QualType element = context_.getAsArrayType(member->getType())->getElementType();
  // Gives the member a complete type, which arrayConstant and constantOfExpr need to find a bound.
  return context_.getConstantArrayType(element, llvm::APInt(64, count), nullptr, ArrayType::Normal, 0);
}

kit::a_constant* Converter::addressConstant(QualType clang_type, const APValue& value, const Expr* where) {
  const SourceLocation location = where ? where->getExprLoc() : SourceLocation();
  kit::a_type* address_type = type(clang_type);
  if (!address_type) return nullptr;  // a type that is refused, and reported there
  const APValue::LValueBase base = value.getLValueBase();
  const int64_t offset = value.getLValueOffset().getQuantity();
  // A value without a base is a plain number: a null pointer becomes 0 and `(char*)16` becomes 16.
  // This precedes the width check, since a number can fill a type of any size.
  if (!base) return integerConstant(address_type, uint64_t(offset));
  // A cast such as `(int)&x` would keep only part of an address that is not known until linking.
  if (address_type->size != 8) {
    unsupported(location, "an address that does not fill 8 bytes is not a constant here");
    return nullptr;
  }
  kit::a_constant* constant = newConstant(kit::ck_address, address_type);
  // The offset counts bytes, so `&a[3]` on an array of 4-byte int stores 12.
  constant->address.offset = offset;
  if (const ValueDecl* decl = base.dyn_cast<const ValueDecl*>()) {
    if (const auto* var = dyn_cast<VarDecl>(decl)) {
      constant->address.kind = kit::abk_variable;
      constant->address.variable = variable(var);
      // The initialiser makes the variable reachable through a pointer, so it is marked just as an
      // address taken in an expression would be.
      constant->address.variable->address_taken = true;
      return constant;
    }
    if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
      constant->address.kind = kit::abk_routine;
      constant->address.routine = routine(function);
      constant->address.routine->address_taken = true;
      keepLibraryRoutine(constant->address.routine);
      return constant;
    }
  } else if (const Expr* object = base.dyn_cast<const Expr*>()) {
    // The constant holds the entire literal with its terminator, and the offset selects the place
    // in it: `"abc" + 1` is the address of "abc" plus 1.
    if (const auto* literal = dyn_cast<StringLiteral>(object)) {
      constant->address.kind = kit::abk_constant;
      constant->address.constant = stringConstant(literal, 0);
      return constant;
    }
    // Only a literal of the file scope has static storage. One inside a routine lives on its
    // stack, so its address goes to the report below.
    if (const auto* compound = dyn_cast<CompoundLiteralExpr>(object); compound && compound->isFileScope()) {
      constant->address.kind = kit::abk_variable;
      constant->address.variable = staticCompoundLiteral(compound);
      return constant;
    }
    // A label constant has no use for an offset here, so `&&l + 4` is reported and not silently
    // cut to `&&l`.
    if (const auto* taken = dyn_cast<AddrLabelExpr>(object); taken && value.getLValueOffset().isZero())
      return labelAddress(taken->getLabel(), address_type);
    // __func__ and its relatives: the name that clang spells out is stored like any string
    // literal.
    if (const auto* predefined = dyn_cast<PredefinedExpr>(object)) {
      constant->address.kind = kit::abk_constant;
      constant->address.constant = stringConstant(predefined->getFunctionName(), 0);
      return constant;
    }
  }
  unsupported(location, "the address of this object is not a constant that the IL can hold");
  return nullptr;
}

// The address of a label, which a computed goto compares with those of the routine's labels whose address is taken.
kit::a_constant* Converter::labelAddress(const LabelDecl* target, kit::a_type* address_type) {
  kit::a_constant* constant = newConstant(kit::ck_address, address_type);
  constant->address.kind = kit::abk_label;
  kit::a_label* taken = label(target);
  taken->flags |= kit::label_address_taken;
  taken->referenced_by = taken;  // referenced by its address
  constant->address.label = taken;
  return constant;
}

// A compound literal of the file scope is an unnamed static variable with its initialiser.
kit::a_variable* Converter::staticCompoundLiteral(const CompoundLiteralExpr* literal) {
  // Found by its syntax node, so a literal that is reached again gives the same variable, and two
  // pointers to it compare equal.
  if (kit::a_variable* known = compound_literals_.lookup(literal)) return known;
  // The literal may be met while a routine is being converted, but its variable belongs to the
  // file and must outlive that routine's region.
  RegionScope file_scope(kit::file_scope_region);
  auto* variable = kit::il_new<kit::a_variable>();
  compound_literals_[literal] = variable;
  variable->type = type(literal->getType());
  variable->storage_class = kit::sc_static;
  variable->lowering_generated = true;
  variable->decl_position = position(literal->getBeginLoc());
  addVariableToScope(variable, fileScope());
  variable->initializer = staticInitializer(literal->getType(), literal->getInitializer(), nullptr);
  // A failed initialiser was already reported; the variable then stays marked as having none.
  if (variable->initializer) variable->init_kind = kit::initk_static;
  return variable;
}

kit::a_constant* Converter::staticInitializer(QualType clang_type, const Expr* init, const VarDecl* decl) {
  // Clang evaluates no aggregate of C as a whole: those go element by element.
  if (decl && !clang_type->isArrayType() && !clang_type->isRecordType()) {
    // A scalar is taken from clang's evaluated value. If there is none, constantOfExpr tries the
    // expression and reports it when that fails too.
    if (const APValue* value = decl->evaluateValue()) return constantFromValue(clang_type, *value, init);
  }
  return constantOfExpr(clang_type, init);
}

// An initialiser that clang does not evaluate as a whole, element by element.
kit::a_constant* Converter::constantOfExpr(QualType clang_type, const Expr* init) {
  // Parentheses and constant wrappers are removed first, because the tests below look at the exact
  // class of the node.
  init = written(init);
  // A compound literal of the object's own type initialises it as its list would (an extension of C).
  if (const auto* literal = dyn_cast<CompoundLiteralExpr>(init->IgnoreImpCasts());
      literal && context_.hasSameUnqualifiedType(literal->getType(), clang_type))
    return constantOfExpr(clang_type, literal->getInitializer());
  // One scalar in braces, as in `int x = {5}`, is peeled to the scalar. What remains is an array,
  // a union or a struct, each handled below; an empty list simply gives an aggregate without
  // elements.
  if (const auto* list = dyn_cast<InitListExpr>(init)) {
    // A string may stand in braces of its own: `char s[] = {"abc"}`.
    if (list->getNumInits() == 1 && (!clang_type->isAggregateType() || list->isStringLiteralInit()))
      return constantOfExpr(clang_type, list->getInit(0));
    kit::a_constant* aggregate = newConstant(kit::ck_aggregate, type(clang_type));
    kit::a_constant** tail = &aggregate->first_constant;
    auto append = [&](kit::a_constant* item) {
      *tail = item;
      tail = &item->next;
    };
    if (const ConstantArrayType* array = context_.getAsConstantArrayType(clang_type)) {
      const uint64_t count = array->getSize().getZExtValue();
      std::vector<kit::a_constant*> elements;
      for (unsigned i = 0; i < list->getNumInits() && i < count; ++i) {
        elements.push_back(constantOfExpr(array->getElementType(), list->getInit(i)));
        if (!elements.back()) return nullptr;
      }
      kit::a_constant* filler = nullptr;
      // An implicit zero filler is left out, as the zero filling covers it and converting it would
      // only build a constant to be dropped.
      if (list->hasArrayFiller() && count > list->getNumInits() && !isa<ImplicitValueInitExpr>(list->getArrayFiller())) {
        filler = constantOfExpr(array->getElementType(), list->getArrayFiller());
        if (!filler) return nullptr;
      }
      if (!listsElementsInPlace(count, elements, filler, list->getBeginLoc())) return nullptr;
      // What the list does not cover goes to the filler: a bound of 8 with 3 elements leaves 5.
      return arrayAggregate(aggregate->type, elements, filler, count - std::min<uint64_t>(count, elements.size()));
    }
    if (const auto* record = clang_type->getAs<RecordType>()) {
      if (record->getDecl()->isUnion()) {
        const FieldDecl* member = list->getInitializedFieldInUnion();
        // `{}` names no member, and the empty aggregate already makes the union zero.
        if (!member || list->getNumInits() == 0) return aggregate;
        kit::a_constant* value = constantOfExpr(member->getType(), list->getInit(0));
        if (!value) return nullptr;
        // The same rule as for an evaluated union in constantFromValue: only a member other than
        // the first named one needs a designator.
        if (member == firstNamedField(record->getDecl())) {
          append(value);
          return aggregate;
        }
        kit::a_constant* designator = newConstant(kit::ck_designator, value->type);
        designator->field = field(member);
        designator->first_constant = value;
        designator->next = value;
        append(designator);
        return aggregate;
      }
      std::vector<kit::a_constant*> members;
      kit::a_constant* flexible = nullptr;
      // Counts the list's initialisers apart from the fields, because clang's list has no entry
      // for an unnamed bit-field.
      unsigned index = 0;
      for (const FieldDecl* member : record->getDecl()->fields()) {
        if (member->isUnnamedBitfield()) continue;
        // Members beyond the end of the list are left to the zero filling.
        if (index >= list->getNumInits()) break;
        if (member->getType()->isIncompleteArrayType()) {
          const Expr* elements = written(list->getInit(index));
          // Clang gives the elements the array type of their count, and a string the list around it.
          if (const auto* around = dyn_cast<InitListExpr>(elements);
              around && around->getNumInits() == 1 && isa<StringLiteral>(written(around->getInit(0))))
            elements = written(around->getInit(0));
          // The count comes from the type of the initialiser, as the member's type has none. For a
          // string it includes the terminator: "ab" counts 3.
          const ConstantArrayType* sized = context_.getAsConstantArrayType(elements->getType());
          const uint64_t count = sized ? sized->getSize().getZExtValue() : 0;
          // An implicit initialiser means that the member was not mentioned, which is fine and
          // adds no elements. Another form without a constant bound cannot be sized.
          if (!sized && !isa<ImplicitValueInitExpr>(elements)) {
            unsupported(member->getLocation(), "this initialiser of a flexible array member is not supported");
            return nullptr;
          }
          if (count > 0) {
            flexible = flexibleElements(constantOfExpr(flexibleArray(member, count), elements), count);
            if (!flexible) return nullptr;
          }
          break;
        }
        // The index advances even for a member without storage: such a member still has an entry
        // in the list, and leaving it there would give it to the next member.
        const Expr* init = list->getInit(index++);
        if (takesNoStorage(member)) continue;
        members.push_back(constantOfExpr(member->getType(), init));
        if (!members.back()) return nullptr;
      }
      finishMembers(members, flexible);
      for (kit::a_constant* member : members) append(member);
      return aggregate;
    }
  }
  if (isa<ImplicitValueInitExpr>(init)) return zeroConstant(clang_type);
  // The array's size in bytes limits the copy: `char s[2] = "abc"` keeps 2 bytes. A string that
  // initialises a pointer does not come this way but is evaluated below to an address.
  if (const auto* literal = dyn_cast<StringLiteral>(init); literal && clang_type->isArrayType())
    return stringConstant(literal, uint64_t(context_.getTypeSizeInChars(clang_type).getQuantity()));
  Expr::EvalResult result;
  // A value whose evaluation has side effects is refused, since a static initialiser runs no code.
  // The constant gets the type of the object and not that of the expression.
  if (init->EvaluateAsRValue(result, context_) && !result.HasSideEffects)
    return constantFromValue(clang_type, result.Val, init);
  // The last attempt, for an expression that names an object and has no constant value: its
  // address is taken.
  if (init->isGLValue() && init->EvaluateAsLValue(result, context_)) return addressConstant(clang_type, result.Val, init);
  unsupported(init->getExprLoc(), "this initialiser is not a constant that the IL can hold");
  return nullptr;
}

}  // namespace qxc
