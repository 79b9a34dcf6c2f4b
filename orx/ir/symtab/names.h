// Names that the back end makes up. They live in the symbol pool of the current level.
#pragma once

#include <initializer_list>
#include <string_view>

const char* SYMTAB_Concat(std::initializer_list<std::string_view> pieces);

// With one piece, a copy of it.
template <class... Pieces>
const char* SYMTAB_Concat(const Pieces&... pieces) {
  return SYMTAB_Concat({std::string_view(pieces)...});
}

// prefix?2name.n
const char* SYMTAB_Make_Qualified_Name(std::string_view prefix, std::string_view name, int n);
// prefix?2name.routine.n
const char* SYMTAB_Make_Routine_Qualified_Name(std::string_view prefix, std::string_view name, int routine, int n);
// ?2name.n, or in a routine ?2.routine?2name.n
const char* SYMTAB_Make_Unique_Name(std::string_view name, int n);
// .Lname, or in a routine .L.routine.2name
const char* SYMTAB_Make_Label_Name(std::string_view name);
