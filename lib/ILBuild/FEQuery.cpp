#include "simdgen/ILBuild/FEQuery.h"

#include "disamb/alias.h"
#include "il/fe_hooks.h"
#include "il1/emit.h"
#include "simdgen/Backend/Error.h"
#include "symtab/internal_variables.h"
#include "symtab/sym_info.h"

namespace simdgen {

void UnimplementedError(const char* query) {
  SIMDGEN_INTERNAL_ERROR((std::string(query) + " is called, but not override by subclass").c_str());
}

void ModuleGenInfo::anchor() {}
EntityHandle ModuleGenInfo::skipTypeReferences(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isFunctionType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isVoidStarType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isIntegerType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isCharacterType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isComplextType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isPointerType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isPtrOrRefType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isArrayType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isVLAType(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::isClassStructUnionType(EntityHandle) { UnimplementedError(__func__); }
EntityHandle ModuleGenInfo::arrayElementType(EntityHandle) { UnimplementedError(__func__); }
EntityHandle ModuleGenInfo::underlyingArrayElementType(EntityHandle) { UnimplementedError(__func__); }
EntityHandle ModuleGenInfo::typePointedTo(EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::identicalTypes(EntityHandle, EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::identicalTypesIgnoringQualifiers(EntityHandle, EntityHandle) { UnimplementedError(__func__); }
bool ModuleGenInfo::integralTypesTheSameExceptForSignedness(EntityHandle, EntityHandle) {
  UnimplementedError(__func__);
}
VAR* ModuleGenInfo::getVarType(EntityHandle) { UnimplementedError(__func__); }
VAR* ModuleGenInfo::getVarVariable(EntityHandle) { UnimplementedError(__func__); }
VAR* ModuleGenInfo::getVarField(EntityHandle) { UnimplementedError(__func__); }
EntityHandle ModuleGenInfo::getTypeDType(DataType) { UnimplementedError(__func__); }
bool ModuleGenInfo::isPointerPointingScalar(EntityHandle) { UnimplementedError(__func__); }

void FunctionGenInfo::anchor() {}
bool FunctionGenInfo::isParameter(EntityHandle) { UnimplementedError(__func__); }
bool FunctionGenInfo::isStatInInnermostLoop(STAT*) { UnimplementedError(__func__); }
VAR* FunctionGenInfo::generateInternalVariable(EntityHandle) { UnimplementedError(__func__); }
VAR* FunctionGenInfo::generateInternalVariableDataType(DataType) { UnimplementedError(__func__); }
VAR* FunctionGenInfo::generateInternalVariableTemplate(DataType) { UnimplementedError(__func__); }
VAR* FunctionGenInfo::generateInternalVectorTemplate(DataType) { UnimplementedError(__func__); }

namespace {

template <class Info>
Info* Installed = nullptr;

// How the back end and the queries spell the same thing.
template <class T>
struct Crossing {
  using BackEnd = T;
  static T in(T value) { return value; }
  static T out(T value) { return value; }
};
template <>
struct Crossing<DataType> {
  using BackEnd = DTYPE;
  static DataType in(DTYPE type) { return type; }
};
template <>
struct Crossing<EntityHandle> {
  using BackEnd = fe_entity*;
  static EntityHandle in(fe_entity* entity) { return fromEntity(entity); }
  static fe_entity* out(EntityHandle handle) { return toEntity(handle); }
};

template <auto Query>
struct Forwarder;
template <class Info, class Result, class... Parameters, Result (Info::*Query)(Parameters...)>
struct Forwarder<Query> {
  static typename Crossing<Result>::BackEnd call(typename Crossing<Parameters>::BackEnd... arguments) {
    return Crossing<Result>::out((Installed<Info>->*Query)(Crossing<Parameters>::in(arguments)...));
  }
};

// A plain function that puts the query to the installed object.
template <auto Query>
constexpr auto hook = &Forwarder<Query>::call;

}  // namespace

void SetupGenInfo(ModuleGenInfo* mgi, FunctionGenInfo* fgi) {
  SIMDGEN_ASSERT(mgi && fgi);
  using M = ModuleGenInfo;
  using F = FunctionGenInfo;
  Installed<M> = mgi;
  Installed<F> = fgi;

  SYM_Set_Front_End_Hooks({hook<&M::getVarType>, hook<&M::getVarField>, hook<&M::getVarVariable>,
                           hook<&M::getTypeDType>, hook<&M::isPointerPointingScalar>});
  IL1_Set_Internal_Variable_Hooks({hook<&F::generateInternalVariable>, hook<&F::generateInternalVariableDataType>,
                                   hook<&F::generateInternalVariableTemplate>,
                                   hook<&F::generateInternalVectorTemplate>});
  IL1_Set_Stat_Hook({[](STAT* stat) -> int64_t { return hook<&F::isStatInInnermostLoop>(stat); }});
  ALIAS_Set_Hook(hook<&F::isParameter>);
  FEHOOK_Install({
      [](fe_entity* type) { return type; },  // LLVM's types have no references to skip
      hook<&M::isFunctionType>,
      hook<&M::isVoidStarType>,
      hook<&M::isIntegerType>,
      hook<&M::isCharacterType>,
      hook<&M::isComplextType>,
      hook<&M::isPointerType>,
      hook<&M::isPtrOrRefType>,
      hook<&M::isArrayType>,
      hook<&M::isVLAType>,
      hook<&M::isClassStructUnionType>,
      hook<&M::arrayElementType>,
      hook<&M::underlyingArrayElementType>,
      hook<&M::typePointedTo>,
      hook<&M::identicalTypes>,
      hook<&M::identicalTypesIgnoringQualifiers>,
      hook<&M::integralTypesTheSameExceptForSignedness>,
  });
}

}  // namespace simdgen
