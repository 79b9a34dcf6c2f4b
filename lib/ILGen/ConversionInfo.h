// The conversion's answers to the back end's queries.
#pragma once

#include <memory>

#include "simdgen/ILBuild/FEQuery.h"

namespace simdgen::ilgen {

class ILGenFunction;
class ILGenModule;

std::unique_ptr<ModuleGenInfo> createModuleConvertInfo(ILGenModule& M);
std::unique_ptr<FunctionGenInfo> createFunctionConvertInfo(ILGenFunction& F);

}  // namespace simdgen::ilgen
