// Makes the back end's packets, variables and routine declarations. Names are copied into the current level's pool.
#pragma once

#include <string>

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/StringRef.h"
#include "simdgen/ILBuild/ILBasic.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"

namespace simdgen {

// Packets.
PACK* createPack(PALIGN align, uint64_t size, ALLOC_TYPE alloc, LINFO_TYPE linkage, uint64_t initCapacity);
PACK* createTypeTemplate(PALIGN align, uint64_t size);
void setPackName(PACK* pack, llvm::StringRef name);
void setSectionName(PACK* pack, llvm::StringRef name);
name_node* createNamedEntry(llvm::StringRef name, VISIBILITY visibility, bool external, bool weak);
void pushNamedEntry(PACK* pack, name_node* alias);

// Variables.
VAR* createScalarSymbol(DataType type, uint64_t size, int64_t offset, uint64_t elementSize, unsigned dimensions);
VAR* createRecordSymbol(uint64_t size, int64_t offset, uint64_t elementSize, unsigned dimensions, PALIGN memberAlign);
// Returns the copy of varname. Without a user name the variable keeps the one it has.
const char* setVarName(VAR* var, llvm::Optional<llvm::StringRef> userName, llvm::StringRef varname);
// Both names are the record's followed by the suffix, spelt out only when they are read.
void setMemberName(VAR* member, const VAR* record, llvm::StringRef suffix);
void setVarParents(VAR* var, PACK* pack, VAR* record);
inline void setFirstChild(VAR* record, VAR* member) { record->members = member; }
inline void setNextSibling(VAR* var, VAR* next) { var->next = next; }
void addTopLevelChild(PACK* pack, VAR* var);
void setDimentionInfo(VAR* var, unsigned index, VALUE* lbound, VALUE* ubound);
inline DataType getDataTypeOf(const VAR* var) { return var->dtype; }
inline PACK* getParentPack(const VAR* var) { return var->pack; }
inline bool isScalarSymbol(const VAR* var) { return VAR_Is_Scalar(var); }
inline bool isRecordSymbol(const VAR* var) { return VAR_Is_Record(var); }
VAR* getRecordChild(const VAR* record, unsigned index);  // null past the last member
// The name without the prefix that tells its role: "foo" of "V.12foo".
llvm::StringRef stripInternalPrefix(const VAR* var);

// Arguments and routines. The latest argument is the area's first member.
void addArgument(VAR* argarea, VAR* var, int64_t offset);
void registerArgument(VAR* argarea, VAR* var, unsigned index, int64_t offset);
VAR* emitParameterArea(unsigned words, llvm::StringRef packName, llvm::StringRef varName);
RDECL* createRoutineDeclaration(llvm::StringRef name, llvm::StringRef userName);

// Texts for traces.
std::string getORXSymbolString(const VAR* var);
void dumpInitItem(const init_item& item);

}  // namespace simdgen
