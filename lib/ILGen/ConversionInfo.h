// The conversion's answers to the back end's queries.
#pragma once

#include <memory>

#include "simdgen/ILBuild/FEQuery.h"

namespace simdgen::ilgen {

class ILGenFunction;
class TypeConverter;

std::unique_ptr<ModuleGenInfo> createModuleConvertInfo(TypeConverter& types);
std::unique_ptr<FunctionGenInfo> createFunctionConvertInfo(ILGenFunction& F);

}  // namespace simdgen::ilgen
