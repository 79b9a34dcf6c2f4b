// An open module and routine with an empty translation unit of the front end, for tests that make symbols from IL
// built by hand.
#pragma once

#include <initializer_list>

#include "il1/generate.h"
#include "il1/support_symbols.h"
#include "il1/symbol_support.h"
#include "intrin/intrin.h"
#include "kit/builder.h"
#include "kit/operations.h"
#include "../routine_fixture.h"
#include "symtab/sym_info.h"

class SymbolTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    builtin_table_init();
    kit::start_front_end();
    kit::begin_translation_unit();
    // The records of the test before went with its pools.
    SYM_Clear_Global_Infos();
    SYM_Clear_Local_Infos();
    IL1_Pack_Reset(0);
    IL1_Pack_Reset(1);
    IL1_Install_Front_End_Hooks();
    GLOB_routine_name = "f";
  }
  void TearDown() override {
    GLOB_routine_name = nullptr;
    RoutineTest::TearDown();
  }

  static kit::a_type* integer(int kind = kit::ik_int) { return kit::integer_type_of_kind(kind); }
  static kit::a_type* floating(int kind) { return kit::float_type_of_kind(kind); }
  static kit::a_type* of_kind(kit::a_type_kind kind, kit::a_type* element, uint64_t size, uint32_t alignment) {
    kit::a_type* type = kit::il_new<kit::a_type>();
    type->kind = kind;
    type->type = element;
    type->size = size;
    type->alignment = alignment;
    type->float_kind = element ? element->float_kind : 0;
    return type;
  }
  static kit::a_type* pointer_to(kit::a_type* type) { return kit::make_pointer_type(type); }
  static kit::a_variable* file_variable(const char* name, kit::a_type* type,
                                        kit::a_storage_class storage = kit::sc_unspecified) {
    kit::a_variable* variable = kit::builder::variable(kit::il_header().primary_scope, name, type, storage);
    if (storage != kit::sc_static) variable->name_linkage = kit::nlk_external;
    return variable;
  }
  // An aggregate constant of the elements, in order.
  static kit::a_constant* aggregate(kit::a_type* type, std::initializer_list<kit::a_constant*> elements) {
    kit::a_constant* constant = kit::il_new<kit::a_constant>();
    constant->kind = kit::ck_aggregate;
    constant->type = type;
    kit::a_constant** link = &constant->first_constant;
    for (kit::a_constant* element : elements) link = &(*link = element)->next;
    return constant;
  }
};
