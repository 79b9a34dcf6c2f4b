// The run parameter of CPROP_Propagate_Copies.
#pragma once

// While on, the address of a static variable stays in the temp that it was copied to.
inline bool CPROP_fold_address_mode = false;
