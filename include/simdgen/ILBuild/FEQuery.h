// The questions that the back end asks the producer of its IL while it lowers and optimises a routine.
#pragma once

#include "simdgen/ILBuild/ILBasic.h"

struct STAT;
struct VAR;
struct fe_entity;

namespace simdgen {

namespace ilgen {
class SymbolInfo;
}

// A type, variable or field of the producer. The back end only stores it and hands it back.
using EntityHandle = ilgen::SymbolInfo*;
inline fe_entity* toEntity(EntityHandle handle) { return reinterpret_cast<fe_entity*>(handle); }
inline EntityHandle fromEntity(fe_entity* entity) { return reinterpret_cast<EntityHandle>(entity); }

[[noreturn]] void UnimplementedError(const char* query);

// Questions about the module. A query that is not overridden ends in UnimplementedError.
class ModuleGenInfo {
  virtual void anchor();

 public:
  virtual ~ModuleGenInfo() = default;

  virtual EntityHandle skipTypeReferences(EntityHandle type);
  virtual bool isFunctionType(EntityHandle type);
  virtual bool isVoidStarType(EntityHandle type);
  virtual bool isIntegerType(EntityHandle type);
  virtual bool isCharacterType(EntityHandle type);
  virtual bool isComplextType(EntityHandle type);
  virtual bool isPointerType(EntityHandle type);
  virtual bool isPtrOrRefType(EntityHandle type);
  virtual bool isArrayType(EntityHandle type);
  virtual bool isVLAType(EntityHandle type);
  virtual bool isClassStructUnionType(EntityHandle type);
  virtual EntityHandle arrayElementType(EntityHandle type);
  virtual EntityHandle underlyingArrayElementType(EntityHandle type);
  virtual EntityHandle typePointedTo(EntityHandle type);
  virtual bool identicalTypes(EntityHandle a, EntityHandle b);
  virtual bool identicalTypesIgnoringQualifiers(EntityHandle a, EntityHandle b);
  virtual bool integralTypesTheSameExceptForSignedness(EntityHandle a, EntityHandle b);
  virtual VAR* getVarType(EntityHandle type);
  virtual VAR* getVarVariable(EntityHandle variable);
  virtual VAR* getVarField(EntityHandle field);
  virtual EntityHandle getTypeDType(DataType type);
  virtual bool isPointerPointingScalar(EntityHandle variable);
};

// Questions about the routine that is being compiled.
class FunctionGenInfo {
  virtual void anchor();

 public:
  virtual ~FunctionGenInfo() = default;

  virtual bool isParameter(EntityHandle variable);
  virtual bool isStatInInnermostLoop(STAT* stat);
  virtual VAR* generateInternalVariable(EntityHandle type);
  virtual VAR* generateInternalVariableDataType(DataType type);
  virtual VAR* generateInternalVariableTemplate(DataType type);
  virtual VAR* generateInternalVectorTemplate(DataType type);
};

// Points all of the back end's query hooks at these objects, which must live until the routine has been emitted.
void SetupGenInfo(ModuleGenInfo* mgi, FunctionGenInfo* fgi);

}  // namespace simdgen
