// Clang's types as the kit's: one kit type for each clang type, so that types that clang holds for the same are the
// same record here. Sizes, alignments and the layout of records come from clang's ASTContext.

#include "clang/AST/Attr.h"
#include "clang/AST/RecordLayout.h"
#include "clang/Basic/SourceManager.h"
#include "converter.h"
#include "kit/builtin_types.h"
#include "kit/operations.h"
#include "region.h"

namespace qxc {

using namespace clang;

namespace {

// Qualifiers other than these three are dropped. A result of zero lets type() hand back the base
// record itself instead of wrapping it in a typeref.
unsigned kitQualifiers(Qualifiers qualifiers) {
  unsigned kit = 0;
  if (qualifiers.hasConst()) kit |= kit::tq_const;
  if (qualifiers.hasVolatile()) kit |= kit::tq_volatile;
  if (qualifiers.hasRestrict()) kit |= kit::tq_restrict;
  return kit;
}

// Gives -1 for whatever has no case here, _Bool and the 128-bit integers among them, so callers
// test the sign before they use the result. Plain char maps to one kind whether the target makes
// it signed or unsigned; signed char and unsigned char stay kinds of their own.
int integerKind(BuiltinType::Kind kind) {
  switch (kind) {
    case BuiltinType::Char_S:
    case BuiltinType::Char_U: return kit::ik_char;
    case BuiltinType::SChar: return kit::ik_signed_char;
    case BuiltinType::UChar: return kit::ik_unsigned_char;
    case BuiltinType::Short: return kit::ik_short;
    case BuiltinType::UShort: return kit::ik_unsigned_short;
    case BuiltinType::Int: return kit::ik_int;
    case BuiltinType::UInt: return kit::ik_unsigned_int;
    case BuiltinType::Long: return kit::ik_long;
    case BuiltinType::ULong: return kit::ik_unsigned_long;
    case BuiltinType::LongLong: return kit::ik_long_long;
    case BuiltinType::ULongLong: return kit::ik_unsigned_long_long;
    default: return -1;
  }
}

// Same convention as integerKind: -1 when there is no matching kind. The complex case of
// unqualifiedType uses it too, to tell a floating element from an integer one.
int floatKind(BuiltinType::Kind kind) {
  switch (kind) {
    case BuiltinType::Float: return kit::fk_float;
    case BuiltinType::Double: return kit::fk_double;
    case BuiltinType::LongDouble: return kit::fk_long_double;
    case BuiltinType::Float128: return kit::fk_float128;
    default: return -1;
  }
}

// The builtin vector type that a typedef of the predefines stands for.
const kit::a_builtin_vector_type* builtinVector(const TypedefNameDecl* decl) {
  if (!decl->getDeclContext()->isTranslationUnit() || !decl->getIdentifier()) return nullptr;
  const SourceManager& manager = decl->getASTContext().getSourceManager();
  const PresumedLoc presumed = manager.getPresumedLoc(decl->getLocation());
  // Clang gives its predefines the presumed file name "<built-in>". Testing it keeps a typedef in
  // the user's source that has the name of a builtin vector type from being taken for that type.
  if (!presumed.isValid() || llvm::StringRef(presumed.getFilename()) != "<built-in>") return nullptr;
  for (const kit::a_builtin_vector_type& builtin : kit::builtin_vector_types)
    if (decl->getName() == builtin.name) return &builtin;
  return nullptr;
}

// Only an array with a variable bound at some level has a variable size: a pointer to one, though variably
// modified, is as wide as any pointer.
bool hasVariableSize(QualType type) {
  // Each level is desugared so that an array behind a typedef is seen as well. For int a[3][n] the
  // outer level is a constant array and the walk goes on to its element, which is variable, so the
  // answer is true. For int (*p)[n] the first level is a pointer, the loop does not start and the
  // answer is false.
  const Type* level = type->getUnqualifiedDesugaredType();
  while (const auto* array = dyn_cast<ArrayType>(level)) {
    if (isa<VariableArrayType>(array)) return true;
    level = array->getElementType()->getUnqualifiedDesugaredType();
  }
  return false;
}

}  // namespace

// The qualifiers are split off, the bare type is converted, and the qualifiers come back as a
// typeref around it. Null means that a null type came in or that the base was refused, so callers
// have to test the result before they read it.
kit::a_type* Converter::type(QualType qualified) {
  if (qualified.isNull()) return nullptr;
  const SplitQualType split = qualified.split();
  kit::a_type* base = unqualifiedType(split.Ty);
  const unsigned qualifiers = kitQualifiers(split.Quals);
  if (!qualifiers || !base) return base;
  // The key is the base with its qualifiers, so two spellings of const int reach one typeref.
  // Const and const volatile of the same base are separate entries, each wrapping the base
  // directly.
  kit::a_type*& typeref = qualified_types_[{base, qualifiers}];
  if (!typeref) {
    // Types are shared by the whole unit, so they are allocated in the file scope's region even
    // when they are first met inside a routine.
    RegionScope file_scope(kit::file_scope_region);
    typeref = kit::il_new<kit::a_type>();
    typeref->kind = kit::tk_typeref;
    typeref->qualifiers = uint8_t(qualifiers);
    typeref->type = base;
    // Size, alignment and incompleteness are copies made now, not looked up through the base
    // later. This works for a record whose fields are still being converted, because newType has
    // given it its size before that.
    typeref->size = base->size;
    typeref->alignment = base->alignment;
    typeref->is_incomplete = base->is_incomplete;
    addToFileScope(typeref);
  }
  return typeref;
}

// The tail is remembered between calls, so the list is walked once and later appends take constant
// time. Since the new record is written into the tail's next, an entry linked behind the tail by
// other means after the first call would drop out of the list.
void Converter::addToFileScope(kit::a_type* type) {
  kit::a_scope* file = fileScope();
  // The front end's predeclared types come first.
  if (!last_file_scope_type_)
    for (last_file_scope_type_ = file->types; last_file_scope_type_ && last_file_scope_type_->next;)
      last_file_scope_type_ = last_file_scope_type_->next;
  (last_file_scope_type_ ? last_file_scope_type_->next : file->types) = type;
  last_file_scope_type_ = type;
  type->parent_scope = file;
}

// Size and alignment are read from sized_as; a null one, as routineType passes, skips the
// measuring. The record joins the file scope's list at once, which is why arrayType, typedefType
// and enumType settle any refusal before they call this.
kit::a_type* Converter::newType(kit::a_type_kind kind, QualType sized_as) {
  RegionScope file_scope(kit::file_scope_region);
  auto* type = kit::il_new<kit::a_type>();
  type->kind = kind;
  // The tests guard the calls below: clang has no size to give for an incomplete or dependent
  // type, and no constant one for an array with a variable bound. Such a type gets alignment 1,
  // which the caller may replace, as arrayType does.
  if (!sized_as.isNull() && !sized_as->isIncompleteType() && !sized_as->isFunctionType() &&
      !hasVariableSize(sized_as) && !sized_as->isDependentType()) {
    type->size = uint64_t(context_.getTypeSizeInChars(sized_as).getQuantity());
    type->alignment = uint32_t(context_.getTypeAlignInChars(sized_as).getQuantity());
  } else {
    // An int[] or a struct without a definition is marked incomplete; an array of variable size is
    // not, though it has no size here either.
    type->is_incomplete = !sized_as.isNull() && sized_as->isIncompleteType();
    type->alignment = 1;
  }
  addToFileScope(type);
  return type;
}

// Conversion is memoized by clang type: types_ holds the results, and a type entered in
// refused_types_ gives null without being tried again. Pointers, records and functions enter
// themselves in types_ before they convert what they refer to, or the recursion through a type
// that contains itself would not end.
kit::a_type* Converter::unqualifiedType(const Type* clang_type) {
  if (kit::a_type* known = types_.lookup(clang_type)) return known;
  if (refused_types_.count(clang_type)) return nullptr;
  kit::a_type* result = nullptr;
  switch (clang_type->getTypeClass()) {
    case Type::Builtin: result = builtinType(cast<BuiltinType>(clang_type)); break;
    case Type::Typedef: result = typedefType(cast<TypedefType>(clang_type)); break;
    // recordType fills types_ itself, before the fields are converted, so the bookkeeping after
    // the switch is skipped.
    case Type::Record: return recordType(cast<RecordType>(clang_type));
    case Type::Enum: result = enumType(cast<EnumType>(clang_type)); break;
    case Type::Pointer: {
      const QualType pointee = cast<PointerType>(clang_type)->getPointeeType();
      result = newType(kit::tk_pointer, QualType(clang_type, 0));
      types_[clang_type] = result;  // a pointer may lead back to itself through a record
      // If the pointee is refused, the pointer record still stands and its type is null; the
      // pointer is not refused for it.
      result->type = type(pointee);
      return result;
    }
    case Type::ConstantArray:
    case Type::IncompleteArray:
    case Type::VariableArray: result = arrayType(cast<ArrayType>(clang_type)); break;
    case Type::FunctionProto:
    case Type::FunctionNoProto: result = routineType(cast<FunctionType>(clang_type)); break;
    case Type::Complex: {
      const auto* element = cast<BuiltinType>(cast<ComplexType>(clang_type)->getElementType()->getCanonicalTypeInternal());
      const int float_kind = floatKind(element->getKind());
      if (float_kind < 0) {
        unsupported({}, "complex integer types are not supported");
        return nullptr;
      }
      result = newType(kit::tk_complex, QualType(clang_type, 0));
      result->float_kind = uint8_t(float_kind);
      break;
    }
    case Type::Vector:
    case Type::ExtVector: result = vectorType(cast<VectorType>(clang_type)); break;
    case Type::Atomic: {
      // An _Atomic object is laid out as its value; what makes it atomic is how the code reaches it.
      const QualType value = cast<AtomicType>(clang_type)->getValueType();
      // The atomic library's routines that this uses take values of up to 64 bits.
      constexpr uint64_t kWidestBits = 64;
      // An accepted atomic type shares the record of its value type, so _Atomic int is int here.
      // That needs both to have the same size, and the last test refuses a type that clang pads to
      // make it atomic. Structures and complex values are refused by the first two tests, whatever
      // their size.
      if (!value->isScalarType() || value->isAnyComplexType() || context_.getTypeSize(value) > kWidestBits ||
          context_.getTypeSize(value) != context_.getTypeSize(QualType(clang_type, 0))) {
        unsupported({}, llvm::Twine("the type '") + QualType(clang_type, 0).getAsString() + "' is not supported");
        return nullptr;
      }
      result = type(value);
      break;
    }
    default:
      // What has no case above is either sugar, such as parentheses or typeof, or a type with no
      // form here. Sugar is peeled one layer at a time through type(), which picks up qualifiers
      // found under the layer. A type that desugars to itself has nothing left to peel and is
      // refused.
      const QualType desugared = clang_type->getLocallyUnqualifiedSingleStepDesugaredType();
      if (desugared.getTypePtr() == clang_type) {
        unsupported({}, llvm::Twine("the type '") + QualType(clang_type, 0).getAsString() + "' is not supported");
        return nullptr;
      }
      result = type(desugared);
      break;
  }
  if (result) types_[clang_type] = result;
  else refused_types_.insert(clang_type);
  return result;
}

// Void and the C kinds are the kit's own records. _Bool and the 128-bit integers are made on first
// use and then kept in members, so each of them stays one record too.
kit::a_type* Converter::builtinType(const BuiltinType* builtin) {
  const BuiltinType::Kind kind = builtin->getKind();
  if (kind == BuiltinType::Void) return kit::void_type();
  if (kind == BuiltinType::Bool) {
    if (!bool_type_) {
      bool_type_ = newType(kit::tk_integer, QualType(builtin, 0));
      // _Bool is an unsigned char marked by is_bool; its size and alignment still come from clang.
      bool_type_->integer.int_kind = kit::ik_unsigned_char;
      bool_type_->integer.is_bool = true;
    }
    return bool_type_;
  }
  if (const int int_kind = integerKind(kind); int_kind >= 0) return kit::integer_type_of_kind(int_kind);
  if (const int float_kind = floatKind(kind); float_kind >= 0) return kit::float_type_of_kind(float_kind);
  // These leave here as tk_struct records, so code that looks at the kit kind sees a record and
  // not an integer.
  if (kind == BuiltinType::Int128 || kind == BuiltinType::UInt128) return wideIntegerType(kind == BuiltinType::Int128);
  unsupported({}, llvm::Twine("the type '") + QualType(builtin, 0).getAsString() + "' is not supported");
  return nullptr;
}

kit::a_type* Converter::typedefType(const TypedefType* typedef_type) {
  const TypedefNameDecl* decl = typedef_type->getDecl();
  // A vector typedef from the predefines is answered with the record entered under its name. If
  // none has been entered, the typedef is converted like any other.
  if (const kit::a_builtin_vector_type* builtin = builtinVector(decl)) {
    if (kit::a_type* entered = kit::builtin_vector_typedef(builtin->name)) return entered;
  }
  const QualType underlying = decl->getUnderlyingType();
  // Qualifiers written in the typedef go on its own typeref instead of a second one: typedef const
  // int T gives one record named T with tq_const, whose type is plain int. The referred type is
  // converted first, so a refusal leaves no typedef record behind.
  kit::a_type* referred = type(underlying.getUnqualifiedType());
  if (!referred) return nullptr;
  kit::a_type* typeref = newType(kit::tk_typeref, QualType(typedef_type, 0));
  typeref->name = kit::il_string(decl->getName().str().c_str());
  typeref->decl_position = position(decl->getLocation());
  typeref->qualifiers = uint8_t(kitQualifiers(underlying.getLocalQualifiers()));
  typeref->may_alias = decl->hasAttr<MayAliasAttr>();
  typeref->type = referred;
  return typeref;
}

// Records are keyed by their canonical declaration, so a forward declaration and the definition of
// one struct share a record.
kit::a_type* Converter::recordType(const RecordType* record) {
  const auto* decl = cast<RecordDecl>(record->getDecl()->getCanonicalDecl());
  if (kit::a_type* known = records_.lookup(decl)) {
    types_[record] = known;
    return known;
  }
  if (decl->isUnion() == false && !decl->isStruct()) {
    unsupported(decl->getLocation(), "only structures and unions are supported as records");
    return nullptr;
  }
  kit::a_type* result = newType(decl->isUnion() ? kit::tk_union : kit::tk_struct, QualType(record, 0));
  if (decl->getIdentifier()) result->name = kit::il_string(decl->getName().str().c_str());
  result->decl_position = position(decl->getLocation());
  // Both entries come before completeRecord converts the fields. In struct node { struct node*
  // next; } the field's pointer asks for node again and has to find this record; otherwise a
  // second one would be made, and so on without end.
  records_[decl] = result;
  types_[record] = result;
  {
    RegionScope file_scope(kit::file_scope_region);
    result->class_info = kit::il_new<kit::a_class_type_supplement>();
  }
  // Without a definition the record keeps an empty field list, which is enough for pointers to it.
  if (const RecordDecl* definition = decl->getDefinition()) completeRecord(result, definition);
  return result;
}

// Needs a definition, since clang lays out complete records only. Nothing is laid out here: the
// fields are linked in declaration order and take the offsets that clang computed.
void Converter::completeRecord(kit::a_type* result, const RecordDecl* definition) {
  const ASTRecordLayout& layout = context_.getASTRecordLayout(definition);
  result->class_info->is_complete = true;
  result->class_info->is_packed = definition->hasAttr<PackedAttr>();
  result->may_alias = definition->hasAttr<MayAliasAttr>();
  kit::a_field* last = nullptr;
  for (const FieldDecl* decl : definition->fields()) {
    kit::a_field* member = field(decl);
    if (!member) continue;
    // The offset comes in bits and is split into whole bytes and the bits left over: a bit field
    // that starts at bit 37 gets offset 4 and remainder 5.
    const uint64_t bits = layout.getFieldOffset(decl->getFieldIndex());
    member->offset = bits / 8;
    member->offset_bit_remainder = uint8_t(bits % 8);
    if (decl->isBitField()) {
      if (context_.getTypeSize(decl->getType()) > 64)
        unsupported(decl->getLocation(), "a bit field of a 128-bit integer type is not supported");
      member->is_bit_field = true;
      member->bit_size = uint8_t(decl->getBitWidthValue(context_));
      member->is_signed_bit_field = decl->getType()->isSignedIntegerOrEnumerationType();
    }
    member->is_packed = result->class_info->is_packed || decl->hasAttr<PackedAttr>();
    (last ? last->next : result->class_info->field_list) = member;
    last = member;
  }
}

// One a_field stands for each declaration, so later uses of the member find the same one. Offset
// and bit-field data are not set here; completeRecord fills them in while it links the field into
// its record.
kit::a_field* Converter::field(const FieldDecl* decl) {
  if (kit::a_field* known = fields_.lookup(decl)) return known;
  RegionScope file_scope(kit::file_scope_region);
  auto* member = kit::il_new<kit::a_field>();
  // Entered before its type is converted. When a field is asked for ahead of its record, its type
  // can lead through a pointer to that record, whose completion asks for this same field again;
  // the early entry makes both get one object.
  fields_[decl] = member;
  if (decl->getIdentifier()) member->name = kit::il_string(decl->getName().str().c_str());
  member->decl_position = position(decl->getLocation());
  member->type = type(decl->getType());
  return member;
}

kit::a_type* Converter::enumType(const EnumType* enumeration) {
  const EnumDecl* decl = enumeration->getDecl();
  // An enumeration that the unit declares and never defines has no integer type yet; it is incomplete, and only
  // pointers to it are used, so it is one of int, the type that C gives enumeration constants.
  const QualType integer = decl->isComplete() ? decl->getIntegerType() : context_.IntTy;
  // getAs looks through typedefs to the builtin type. An enumeration over _Bool or a 128-bit
  // integer yields -1 here and is refused.
  const auto* underlying = integer.isNull() ? nullptr : integer->getAs<BuiltinType>();
  const int int_kind = underlying ? integerKind(underlying->getKind()) : -1;
  if (int_kind < 0) {
    unsupported(decl->getLocation(), "an enumeration without an integer type of the C kinds is not supported");
    return nullptr;
  }
  kit::a_type* result = newType(kit::tk_integer, QualType(enumeration, 0));
  if (decl->getIdentifier()) result->name = kit::il_string(decl->getName().str().c_str());
  result->decl_position = position(decl->getLocation());
  result->integer.int_kind = uint8_t(int_kind);
  result->integer.is_enum = true;
  types_[enumeration] = result;
  RegionScope file_scope(kit::file_scope_region);
  result->integer.enum_info = kit::il_new<kit::an_enum_supplement>();
  result->integer.enum_info->values_are_unsigned = integer->isUnsignedIntegerType();
  kit::a_constant* last = nullptr;
  // An enumeration without a definition has no enumerators, so its list stays empty.
  for (const EnumConstantDecl* enumerator : decl->enumerators()) {
    kit::a_constant* constant = integerConstant(result, enumerator->getInitVal().getExtValue());
    constant->name = kit::il_string(enumerator->getName().str().c_str());
    constant->decl_position = position(enumerator->getLocation());
    enumerators_[enumerator] = constant;
    (last ? last->next : result->integer.enum_info->constant_list) = constant;
    last = constant;
  }
  return result;
}

// A function has no size, so newType gets a null type. The entry in types_ comes before the return
// and parameter types because these can lead back: with struct ops { int (*run)(struct ops*); },
// converting the parameter can reach the struct, then its field, then this function type again.
kit::a_type* Converter::routineType(const FunctionType* function) {
  kit::a_type* result = newType(kit::tk_routine, QualType());
  result->size = 0;
  types_[function] = result;
  RegionScope file_scope(kit::file_scope_region);
  auto* routine = kit::il_new<kit::a_routine_type_supplement>();
  result->routine = routine;
  routine->return_type = type(function->getReturnType().getUnqualifiedType());
  // int f() leaves prototyped unset and the parameter list empty; int f(void) has an empty list
  // too but is marked prototyped. The flag tells the two apart.
  if (const auto* prototype = dyn_cast<FunctionProtoType>(function)) {
    routine->prototyped = true;
    routine->has_ellipsis = prototype->isVariadic();
    kit::a_param_type* last = nullptr;
    for (QualType parameter : prototype->param_types()) {
      auto* param = kit::il_new<kit::a_param_type>();
      // A parameter whose type is refused keeps its place in the list with a null declared_type,
      // so the positions of the others hold.
      param->declared_type = type(parameter);
      (last ? last->next : routine->param_type_list) = param;
      last = param;
    }
  }
  return result;
}

kit::a_type* Converter::arrayType(const ArrayType* array) {
  kit::a_type* element = type(array->getElementType());
  if (!element) return nullptr;
  kit::a_type* result = newType(kit::tk_array, QualType(array, 0));
  result->type = element;
  if (const auto* constant = dyn_cast<ConstantArrayType>(array)) {
    result->array.number_of_elements = constant->getSize().getZExtValue();
  } else if (isa<IncompleteArrayType>(array)) {
    result->array.bound_unknown = true;
  } else {
    result->array.is_variable_length = true;
    // newType leaves an array of variable size at alignment 1, so the element's is put in its
    // place: double a[n] is aligned as double.
    result->alignment = element->alignment;
  }
  return result;
}

kit::a_type* Converter::vectorType(const VectorType* vector) {
  // Only the shapes of the builtin vector types exist in the IL. Their typedefs are found by name; a vector type of
  // the same shape is the same type (those of pointers are spelt with unsigned long, and found by name only).
  const kit::a_type* element = kit::skip_typedefs(type(vector->getElementType()));
  for (const kit::a_builtin_vector_type& builtin : kit::builtin_vector_types) {
    // An entry matches when element kind, element count and, below, the exact integer or floating
    // kind agree, so a vector of char does not pass for one of signed char.
    if (!element || builtin.element.kind == kit::tk_pointer || builtin.number_of_elements != vector->getNumElements() ||
        builtin.element.kind != element->kind)
      continue;
    const int subkind = element->kind == kit::tk_integer ? element->integer.int_kind : element->float_kind;
    if (subkind != builtin.element.subkind) continue;
    // The result is the bare vector type, without the builtin's typedef name. If this entry's
    // typedef has not been entered, the search goes on to the next entry.
    if (kit::a_type* entered = kit::builtin_vector_typedef(builtin.name)) return kit::skip_typedefs(entered);
  }
  unsupported({}, llvm::Twine("the vector type '") + QualType(vector, 0).getAsString() +
                      "' is not one of the processor's vector types");
  return nullptr;
}

}  // namespace qxc
