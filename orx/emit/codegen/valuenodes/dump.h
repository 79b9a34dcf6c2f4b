// Value nodes as text. What is printed goes to the information file.
#pragma once

#include <string>

#include "codegen/valuenodes/vn.h"

const char* VN_Type_Name(VN_TYPE type);
const char* VN_Reason_Name(REASON_SPILL_RESTORE_TYPE reason);
const char* SPILL_Type_Name(SPILL_TYPE type);

std::string ME_Text(const ME* me);
std::string VN_Dump_Json(const VN* vn);
void VN_Print_Json(const VN* vn);

// To the information file unless a file is named.
void SCH_Print_Scheduled_Components(const char* file_name = nullptr);
