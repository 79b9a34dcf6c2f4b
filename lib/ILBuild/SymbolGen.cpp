/*
 * Creates packs, variables, alias names and routine declarations for the symbol table and fills in
 * their fields. A symbol is made first and is then named and attached by separate calls: to a pack
 * by setVarParents or addTopLevelChild, to an argument area by addArgument or registerArgument.
 * Names to be stored go through pooled, which turns a StringRef into the C string that the fields
 * take.
 */
#include "simdgen/ILBuild/SymbolGen.h"

#include "il1/support_symbols.h"
#include "llvm/ADT/StringExtras.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"

namespace simdgen {

namespace {

const char* pooled(llvm::StringRef name) { return SYMTAB_Concat(std::string_view(name)); }

}  // namespace

PACK* createPack(PALIGN align, uint64_t size, ALLOC_TYPE alloc, LINFO_TYPE linkage, uint64_t initCapacity) {
  return PACK_Create(nullptr, align, size, alloc, linkage, initCapacity);
}

// A template pack describes the shape of a type and carries no initial data, hence the initial
// capacity of 0.
PACK* createTypeTemplate(PALIGN align, uint64_t size) {
  return createPack(align, size, ALLOC_TEMPLATE, LINFO_INTERN, 0);
}

void setPackName(PACK* pack, llvm::StringRef name) { pack->name = pooled(name); }
void setSectionName(PACK* pack, llvm::StringRef name) { pack->section = pooled(name); }

name_node* createNamedEntry(llvm::StringRef name, VISIBILITY visibility, bool external, bool weak) {
  name_node* alias = SYMTAB_New_Name_Node(pooled(name));
  alias->visibility = visibility;
  alias->global = external;
  alias->weak = weak;
  return alias;
}

// The entry goes to the head of the list, so pushing A and then B gives B, A. The old head must be
// read before it is replaced. An entry belongs to one list at a time, since its next field is
// overwritten here.
void pushNamedEntry(PACK* pack, name_node* alias) {
  alias->next = pack->aliases;
  pack->aliases = alias;
}

VAR* createScalarSymbol(DataType type, uint64_t size, int64_t offset, uint64_t elementSize, unsigned dimensions) {
  VAR* newvar = VAR_Create_Scalar(nullptr, size, offset, elementSize, dimensions, type);
  SIMDGEN_ASSERT(SCALAR_dtype(newvar) != 0);
  return newvar;
}

VAR* createRecordSymbol(uint64_t size, int64_t offset, uint64_t elementSize, unsigned dimensions, PALIGN memberAlign) {
  return VAR_Create_Record(nullptr, size, offset, elementSize, dimensions, memberAlign);
}

const char* setVarName(VAR* var, llvm::Optional<llvm::StringRef> userName, llvm::StringRef varname) {
  // An empty name is accepted, but a StringRef without data is not.
  SIMDGEN_ASSERT_AS(varname.data() != nullptr, "varname != NULL");
  // Without a user name the field keeps what it held before.
  if (userName) var->user_defined_name = pooled(*userName);
  return var->name = pooled(varname);
}

void setMemberName(VAR* member, const VAR* record, llvm::StringRef suffix) {
  VAR_Name_After_Record(member, record, std::string_view(suffix));
}

// Sets the two fields and nothing more: the variable is not linked into the record's members, and
// its address flags stay as they are.
void setVarParents(VAR* var, PACK* pack, VAR* record) {
  var->pack = pack;
  var->parent = record;
}

void addTopLevelChild(PACK* pack, VAR* var) {
  VAR_Set_Pack(pack, var);
  // Without a pack there is no allocation kind to judge by, so the address flags are left alone.
  if (!pack) return;
  var->address_directly_taken = false;
  // What lives outside the routine may have had its address taken anywhere.
  switch (pack->alloc) {
    case ALLOC_STATIC:
    case ALLOC_TEMPLATE: var->address_taken = true; break;
    case ALLOC_ESTATIC:
    case ALLOC_AUTO: var->address_taken = false; break;
    default: SIMDGEN_INTERNAL_ERROR("Unknown allocation kind");
  }
}

// The bounds must be constants, and the slot must already exist: index runs from 0 to dinfo_count
// - 1, and nothing is grown here.
void setDimentionInfo(VAR* var, unsigned index, VALUE* lbound, VALUE* ubound) {
  SIMDGEN_ASSERT(isConstantValue(lbound));
  SIMDGEN_ASSERT(isConstantValue(ubound));
  SIMDGEN_ASSERT(index < unsigned(var->dinfo_count));
  var->dinfo[index] = {lbound, ubound};
}

VAR* getRecordChild(const VAR* record, unsigned index) {
  SIMDGEN_ASSERT_AS(record && isRecordSymbol(record), "record != NULL && VAR_type(record) == VAR_RECORD");
  VAR* member = record->members;
  // Members form a linked list, so index 2 takes two steps to the third member. An index past the
  // end stops at the end of the list and yields null, which the caller has to check.
  for (; member && index > 0; --index) member = member->next;
  return member;
}

llvm::StringRef stripInternalPrefix(const VAR* var) {
  // Two characters are dropped, then whatever precedes the first letter or underscore: "ab12cd"
  // gives "cd". A name of two characters or fewer gives an empty result, because substr clamps its
  // start. The result is a view into the symbol's own name and is valid only while that name
  // stays.
  return llvm::StringRef(var->name.c_str()).substr(2).drop_until([](char c) { return llvm::isAlpha(c) || c == '_'; });
}

void addArgument(VAR* argarea, VAR* var, int64_t offset) {
  SIMDGEN_ASSERT(isRecordSymbol(argarea));
  var->argument_number = VAR_NO_ARGUMENT;
  var->parg_block_var = false;
  var->offset = offset;
  VAR_Add_Member(argarea, var);
}

void registerArgument(VAR* argarea, VAR* var, unsigned index, int64_t offset) {
  // addArgument resets the number and the flag, so it must run before they are set below; the
  // other way round both would be lost.
  addArgument(argarea, var, offset);
  var->argument_number = index;
  // Arguments are counted from 0, so with 8 argument registers index 7 is still in a register and
  // index 8 is the first one marked here.
  var->parg_block_var = index >= getArgumentRegs();
}

VAR* emitParameterArea(unsigned words, llvm::StringRef packName, llvm::StringRef varName) {
  // The count is widened before the multiplication, so the product is formed in 64 bits. An area
  // of 0 words is refused by the assertion.
  const uint64_t size = uint64_t{words} * WORD_BYTES;
  SIMDGEN_ASSERT(size > 0);
  return IL1_Pack_Named_Parameter_Area(words, pooled(packName), pooled(varName));
}

RDECL* createRoutineDeclaration(llvm::StringRef name, llvm::StringRef userName) {
  RDECL* routine = RDECL_Create(pooled(name));
  routine->user_defined_name = pooled(userName);
  return routine;
}

std::string getORXSymbolString(const VAR* var) {
  std::string shape;
  if (isScalarSymbol(var))
    shape = "scalar," + dtypeString(var->dtype);
  else if (isRecordSymbol(var))
    shape = "record";
  else
    SIMDGEN_INTERNAL_ERROR("Unknown VAR_TYPE.");
  // An unnamed symbol prints nothing after the colon; a null C string must not reach the
  // concatenation.
  return "symbol(" + shape + "): " + (var->name ? var->name.c_str() : "");
}

void dumpInitItem(const init_item& item) {
  indentedDbgs() << "offset=" << item.offset << ", repeat=" << item.repeat << ", data=" << valueString(item.data);
}

}  // namespace simdgen
