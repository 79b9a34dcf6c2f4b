// Parses a C source written to a temporary file and finds the kit's entities by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "adapter.h"
#include "cfei/pragma_routing.h"
#include "cfei/sys_predef.h"
#include "directive/statement_directives.h"
#include "kit/operations.h"
#include "kit/startup.h"

// The lookups take no handle on what parse() produced: they read the front end's global
// il_header(), so a test calls them after a successful parse(). The nodes they return belong to
// the kit.
class ParseTest : public testing::Test {
 protected:
  // gtest calls this once for a suite, before its first test, so the tests of a suite share one
  // started front end.
  static void SetUpTestSuite() {
    kit::start_front_end();
    install_program_pragmas();
    CFEI_Install_Predefinition_Hooks();
    create_default_directive_set();
  }

  // The source's IL; false when the parser or the adapter refused it.
  bool parse(const std::string& source, const char* extension = ".c", std::vector<std::string> arguments = {}) {
    std::string path = testing::TempDir() + "adapterXXXXXX" + extension;
    // mkstemps replaces the six X's in place and needs the length of the extension to leave it
    // alone.
    const int descriptor = mkstemps(path.data(), int(std::strlen(extension)));
    if (descriptor < 0) return false;
    // The descriptor merely reserves the name. The unnamed stream below is destroyed at the end of
    // its statement, which flushes the source to disk before the parser opens it.
    close(descriptor);
    std::ofstream(path) << source;
    const bool parsed = parse_translation_unit(path, arguments);
    // The file goes whether or not the parse succeeded; its result is already held in parsed.
    std::remove(path.c_str());
    return parsed;
  }

  static kit::a_routine* routine(const char* name) {
    for (kit::a_routine* routine = kit::il_header().routines; routine; routine = routine->next)
      if (routine->name && std::strcmp(routine->name, name) == 0) return routine;
    // This marks the test as failed but does not stop it, and the caller still gets null.
    ADD_FAILURE() << "no routine " << name;
    return nullptr;
  }

  static kit::a_variable* variable(const char* name, kit::a_scope* scope = nullptr) {
    // The search is depth first from the given scope, so an outer variable wins over a nested one
    // of the same name. A miss is silent, since the recursion meets one in each scope without the
    // name.
    if (!scope) scope = kit::il_header().primary_scope;
    for (kit::a_variable* variable = scope->variables; variable; variable = variable->next)
      if (variable->name && std::strcmp(variable->name, name) == 0) return variable;
    for (kit::a_scope* nested = scope->nested_scopes; nested; nested = nested->next)
      if (kit::a_variable* found = variable(name, nested)) return found;
    return nullptr;
  }

  static kit::a_type* type_named(const char* name) {
    for (kit::a_type* type = kit::il_header().primary_scope->types; type; type = type->next)
      if (type->name && std::strcmp(type->name, name) == 0) return type;
    ADD_FAILURE() << "no type " << name;
    return nullptr;
  }

  // The statements of a routine's body.
  static kit::a_statement* body(const char* name) { return routine(name)->assoc_scope->assoc_block->block.statements; }

  static kit::an_expr_node* operand(const kit::an_expr_node* node, int index) {
    // An index past the last operand gives null.
    kit::an_expr_node* operand = node->operation.operands;
    while (index-- > 0 && operand) operand = operand->next;
    return operand;
  }
};

// The operator of an operation node, or -1 for a node that is not one.
inline int op(const kit::an_expr_node* node) {
  return node && node->kind == kit::enk_operation ? node->operation.kind : -1;
}
