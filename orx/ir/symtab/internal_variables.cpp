#include "symtab/internal_variables.h"

#include "util/fatal.h"

namespace {

internal_variable_hooks installed;

template <class Argument>
VAR* ask(VAR* (*hook)(Argument), Argument argument) {
  require(hook, "No internal-variable hook is installed.");
  return hook(argument);
}

}  // namespace

void IL1_Set_Internal_Variable_Hooks(const internal_variable_hooks& hooks) { installed = hooks; }

VAR* IL1_Generate_Internal_Variable(fe_entity* type) { return ask(installed.variable, type); }
VAR* IL1_Generate_Internal_Variable_Data_Type(DTYPE dtype) { return ask(installed.variable_of_dtype, dtype); }
VAR* IL1_Generate_Internal_Variable_Template(DTYPE dtype) { return ask(installed.type_template, dtype); }
VAR* IL1_Generate_Internal_Vector_Template(DTYPE dtype) { return ask(installed.vector_template, dtype); }
