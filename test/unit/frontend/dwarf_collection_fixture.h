// A DIE store with its compile unit over IL made by hand, with the back end's answers (frame offsets, written
// storage) given per variable, for the tests of the routine, variable and unit collection.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "dwarf/collector.h"
#include "kit/builder.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "symtab/data_output.h"
#include "symtab/pack.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace dwarf_collection_fixture {

// Where the back end put each variable: a frame offset, or the name of the storage it wrote.
inline std::map<const void*, VAR*> placed;

inline VAR* symbol_of(fe_entity* entity) {
  auto found = placed.find(entity);
  return found == placed.end() ? nullptr : found->second;
}

class DwarfCollectionTest : public testing::Test {
 protected:
  void SetUp() override {
    kit::start_front_end();
    kit::begin_translation_unit();
    file = kit::add_source_file("t.c", "/src/t.c", false);
    first_seq = kit::add_source_lines(file, 1, 200);
    placed.clear();
    emitted_pack_names.clear();
    sym_hook_table hooks{};
    hooks.symbol_of = symbol_of;
    SYM_Set_Front_End_Hooks(hooks);
    GLOB_opt_level = 0;
    dwarf_store_open();
    dwarf_unit_start();
  }
  void TearDown() override {
    dwarf_store_release();
    placed.clear();
    emitted_pack_names.clear();
    GLOB_opt_level = 0;
  }

  kit::a_source_position line(uint32_t number) { return {first_seq + number - 1, 0}; }

  // A variable in the frame at `offset`.
  void in_frame(kit::a_variable* variable, int64_t offset) {
    PACK& pack = packs.emplace_back();
    pack.offset = offset;
    VAR& symbol = vars.emplace_back();
    symbol.pack = &pack;
    symbol.frame_offset_used = true;
    placed[variable] = &symbol;
  }
  // A variable in the storage named `name`, which the back end did not write.
  void in_area(kit::a_variable* variable, const char* name) {
    PACK& pack = packs.emplace_back();
    pack.name = name;
    VAR& symbol = vars.emplace_back();
    symbol.pack = &pack;
    placed[variable] = &symbol;
  }
  // A variable whose storage the back end wrote under `name`.
  void written(kit::a_variable* variable, const char* name) {
    in_area(variable, name);
    emitted_pack_names.push_back(name);
  }

  kit::a_routine* routine_at(const char* name, kit::a_type* type, uint32_t at) {
    kit::a_routine* routine = kit::builder::routine(name, type);
    routine->decl_position = line(at);
    return routine;
  }
  kit::a_variable* local(kit::a_routine* routine, const char* name, kit::a_type* type, kit::a_storage_class storage,
                         uint32_t at) {
    kit::a_variable* variable = kit::builder::variable(routine->assoc_scope, name, type, storage);
    variable->decl_position = line(at);
    variable->referenced = variable->needed = true;
    return variable;
  }
  kit::a_variable* parameter(kit::a_routine* routine, const char* name, kit::a_type* type, kit::a_storage_class storage,
                             uint32_t at) {
    kit::a_variable* variable = kit::builder::parameter(routine, name, type);
    variable->storage_class = storage;
    variable->decl_position = line(at);
    variable->is_local_to_function = true;
    return variable;
  }
  static kit::a_statement* init(kit::a_variable* variable, kit::an_expr_node* value) {
    auto* dynamic = kit::il_new<kit::a_dynamic_init>();
    dynamic->kind = kit::dik_expression;
    dynamic->variable = variable;
    dynamic->expression = value;
    variable->init_kind = kit::initk_dynamic;
    variable->dynamic_init = dynamic;
    kit::a_statement* statement = kit::builder::statement(kit::stmk_init);
    statement->init = dynamic;
    return statement;
  }

  die_record* collect(kit::a_routine* routine) {
    dwarf_current_routine = routine;
    dwarf_collect_unit();
    dwarf_current_routine = nullptr;
    return dwarf_routine_die_of(routine);
  }

  static die_record* child_named(const die_record* parent, const char* name) {
    for (die_record* child = parent->first_child; child; child = child->next_sibling)
      if (child->name && std::string(child->name) == name) return child;
    return nullptr;
  }
  static die_record* last_child_tagged(const die_record* parent, uint16_t tag) {
    die_record* found = nullptr;
    for (die_record* child = parent->first_child; child; child = child->next_sibling)
      if (child->tag == tag) found = child;
    return found;
  }
  static std::vector<std::string> child_names(const die_record* parent, uint16_t tag) {
    std::vector<std::string> names;
    for (die_record* child = parent->first_child; child; child = child->next_sibling)
      if (child->tag == tag) names.push_back(child->name ? child->name : "");
    return names;
  }

  // The unit starts again, once the namespaces and using entries that its start reads exist.
  static void restart_unit() {
    dwarf_store_release();
    dwarf_store_open();
    dwarf_unit_start();
  }

  // A namespace of the file scope with its own scope.
  kit::a_namespace* file_scope_namespace(const char* name, uint32_t at) {
    kit::a_scope* file_scope = kit::il_header().primary_scope;
    auto* space = kit::il_new<kit::a_namespace>();
    space->name = name;
    space->decl_position = line(at);
    auto* scope = kit::il_new<kit::a_scope>();
    scope->kind = kit::sck_namespace;
    scope->assoc_namespace = space;
    scope->parent = file_scope;
    space->assoc_scope = scope;
    space->next = file_scope->namespaces;
    file_scope->namespaces = space;
    return space;
  }

  // A structure of the file scope with a class scope of its own.
  kit::a_type* record_with_scope(const char* name, uint32_t at) {
    kit::a_type* type = kit::builder::struct_type(name, {{"x", int_type()}});
    type->decl_position = line(at);
    auto* scope = kit::il_new<kit::a_scope>();
    scope->kind = kit::sck_class;
    scope->assoc_class = type;
    scope->parent = kit::il_header().primary_scope;
    type->class_info->assoc_scope = scope;
    return type;
  }

  // A using declaration of a routine, placed at a line.
  kit::a_using_entry* using_routine(kit::a_routine* routine, uint32_t at) {
    auto* entry = kit::il_new<kit::a_using_entry>();
    entry->entity_kind = kit::iek_routine;
    entry->entity = routine;
    entry->position = line(at);
    return entry;
  }

  static kit::a_type* int_type() { return kit::integer_type_of_kind(kit::ik_int); }

  kit::a_source_file* file = nullptr;
  uint32_t first_seq = 0;
  std::deque<PACK> packs;
  std::deque<VAR> vars;
};

}  // namespace dwarf_collection_fixture
