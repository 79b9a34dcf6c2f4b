// The variables and type templates that the back end asks of whichever IL producer is active.
#pragma once

#include "const/dtype.h"

struct VAR;
struct fe_entity;

struct internal_variable_hooks {
  VAR* (*variable)(fe_entity* type);
  VAR* (*variable_of_dtype)(DTYPE dtype);
  VAR* (*type_template)(DTYPE dtype);
  VAR* (*vector_template)(DTYPE dtype);
};

void IL1_Set_Internal_Variable_Hooks(const internal_variable_hooks& hooks);

// A new variable each time.
VAR* IL1_Generate_Internal_Variable(fe_entity* type);
VAR* IL1_Generate_Internal_Variable_Data_Type(DTYPE dtype);

// The variable of an ALLOC_TEMPLATE packet that stands for any value of `dtype`, or any vector of such.
VAR* IL1_Generate_Internal_Variable_Template(DTYPE dtype);
VAR* IL1_Generate_Internal_Vector_Template(DTYPE dtype);
