// The lowered shapes of expressions and statements.

#include "parse_fixture.h"

namespace {

using namespace kit;

using Lowering = ParseTest;

// The expression of the n-th statement of a routine's body.
an_expr_node* expression_of(a_statement* statement, int index) {
  while (index-- > 0 && statement) statement = statement->next;
  // A list shorter than the index gives null, which op() turns into -1, so a check of the operator
  // fails cleanly; operand() has no such guard and needs a node.
  return statement ? statement->expr : nullptr;
}

// Each side of an assignment uses the same operators, so is_lvalue alone tells an address from a
// loaded value: a[i] as a target yields an address, while *p and r.f on the right yield what is
// stored there.
TEST_F(Lowering, LvaluesYieldAddressesAndRvaluesValues) {
  ASSERT_TRUE(parse(R"(
    struct s { int f; int bits : 3; };
    void g(int a[], int *p, int i, struct s *q, struct s r) {
      a[i] = *p + r.f;
      q->bits = 1 + i;
    }
  )"));
  an_expr_node* assign = expression_of(body("g"), 0);
  ASSERT_EQ(op(assign), eok_assign);
  // The assignment is a statement of its own, so nothing takes its value.
  EXPECT_TRUE(assign->result_is_not_used);
  EXPECT_FALSE(assign->is_lvalue);
  an_expr_node* target = operand(assign, 0);
  ASSERT_EQ(op(target), eok_subscript);
  EXPECT_TRUE(target->is_lvalue);
  // An int a[] parameter is a pointer in C, so the variable stands directly under the subscript;
  // the global array in CallsDecayAndFolding needs an eok_array_to_pointer there.
  EXPECT_EQ(operand(target, 0)->kind, enk_variable) << "the pointer first";
  EXPECT_FALSE(operand(target, 0)->is_lvalue) << "the parameter's value";
  EXPECT_FALSE(operand(target, 1)->is_lvalue);

  an_expr_node* sum = operand(assign, 1);
  ASSERT_EQ(op(sum), eok_add);
  EXPECT_EQ(sum->operation.type_kind, tk_integer);
  ASSERT_EQ(op(operand(sum, 0)), eok_indirect);
  EXPECT_FALSE(operand(sum, 0)->is_lvalue) << "a load through the pointer";
  an_expr_node* member = operand(sum, 1);
  ASSERT_EQ(op(member), eok_dot_field);
  EXPECT_FALSE(member->is_lvalue);
  // The load happens at the member: r itself stays an address, and only the selected field is
  // read.
  EXPECT_TRUE(operand(member, 0)->is_lvalue) << "the record's address";
  ASSERT_EQ(operand(member, 1)->kind, enk_field);
  EXPECT_STREQ(operand(member, 1)->field->name, "f");

  // Statement 1 is q->bits = 1 + i. A bit-field target is marked as an lvalue too, although C has
  // no pointer to it; the field's is_bit_field has to be consulted before it is treated as a plain
  // address.
  an_expr_node* bits = operand(expression_of(body("g"), 1), 0);
  ASSERT_EQ(op(bits), eok_points_to_field);
  EXPECT_TRUE(bits->is_lvalue);
  EXPECT_TRUE(operand(bits, 1)->field->is_bit_field);
}

TEST_F(Lowering, PointerArithmeticAndConversions) {
  ASSERT_TRUE(parse(R"(
    long g(int *p, int *q, char c, double d, int k[3]) {
      p = 2 + p;
      p = q - 1;
      _Bool b = d;
      d = c;
      k = k;
      return q - p;
    }
  )"));
  // The declaration of b takes a place in the list as well, so the indexes run: 0 and 1 for the
  // assignments to p, 2 for b, 3 for d = c, 4 for k = k and 5 for the return.
  a_statement* statements = body("g");
  an_expr_node* padd = operand(expression_of(statements, 0), 1);
  ASSERT_EQ(op(padd), eok_padd);
  // In 2 + p the integer comes first. The flag says which operand is the pointer, so a reader must
  // not take operand 0 for it.
  EXPECT_TRUE(padd->operation.pointer_operand_is_second);
  EXPECT_EQ(padd->operation.type_kind, tk_pointer);
  EXPECT_EQ(op(operand(expression_of(statements, 1), 1)), eok_psubtract);

  a_statement* init = statements->next->next;
  ASSERT_EQ(init->kind, stmk_init);
  ASSERT_EQ(init->init->kind, dik_expression);
  // The comparison is needed because a _Bool made from 0.5 has to be 1, where a plain conversion
  // to an integer would truncate it to 0.
  an_expr_node* to_bool = init->init->expression;
  ASSERT_EQ(op(to_bool), eok_cast);
  ASSERT_EQ(op(operand(to_bool, 0)), eok_ne) << "a _Bool is a comparison with zero";
  EXPECT_EQ(operand(operand(to_bool, 0), 1)->kind, enk_constant);

  // The char is converted to double in one cast, with no int in between.
  an_expr_node* widen = operand(expression_of(statements, 3), 1);
  ASSERT_EQ(op(widen), eok_cast);
  EXPECT_EQ(skip_typedefs(widen->type)->kind, tk_float);
  EXPECT_EQ(operand(widen, 0)->kind, enk_variable);

  // k = k, just before, is there to be accepted: an array parameter is a pointer and may be
  // assigned. The difference of two pointers has its own operator, apart from the eok_psubtract of
  // q - 1.
  a_statement* ret = statements->next->next->next->next->next;
  ASSERT_EQ(ret->kind, stmk_return);
  EXPECT_EQ(op(ret->expr), eok_pdiff);
}

TEST_F(Lowering, CallsDecayAndFolding) {
  ASSERT_TRUE(parse(R"(
    int h(int, const char *);
    int a[4];
    int g(void) { return h(a[1] + 2 * 3, "x") + sizeof a; }
  )"));
  // The sum has the unsigned type of sizeof, since the int result of h is converted to it, so the
  // outermost node is the cast back to the int that g returns.
  an_expr_node* narrowed = body("g")->expr;
  ASSERT_EQ(op(narrowed), eok_cast);
  an_expr_node* sum = operand(narrowed, 0);
  ASSERT_EQ(op(sum), eok_add);
  ASSERT_EQ(op(operand(sum, 0)), eok_cast) << "to the type of sizeof";
  an_expr_node* call = operand(operand(sum, 0), 0);
  ASSERT_EQ(op(call), eok_call);
  an_expr_node* callee = operand(call, 0);
  ASSERT_EQ(callee->kind, enk_routine);
  EXPECT_EQ(callee->routine, routine("h"));
  // A routine used as a callee already has a pointer type on its own node, whereas an array gets
  // an explicit eok_array_to_pointer.
  EXPECT_EQ(skip_typedefs(callee->type)->kind, tk_pointer);
  an_expr_node* first = operand(call, 1);
  ASSERT_EQ(op(first), eok_add);
  ASSERT_EQ(op(operand(first, 0)), eok_subscript);
  EXPECT_EQ(op(operand(operand(first, 0), 0)), eok_array_to_pointer);
  ASSERT_EQ(operand(first, 1)->kind, enk_constant) << "2 * 3 is folded";
  EXPECT_EQ(operand(first, 1)->constant->integer.value, 6u);
  an_expr_node* text = operand(call, 2);
  ASSERT_EQ(op(text), eok_array_to_pointer);
  EXPECT_EQ(operand(text, 0)->constant->kind, ck_string);
  an_expr_node* size = operand(sum, 1);
  ASSERT_EQ(size->kind, enk_constant);
  // Four ints of 4 bytes. The array under sizeof does not decay; as a pointer it would give 8.
  EXPECT_EQ(size->constant->integer.value, 16u);
}

// A continue becomes a goto to a label at the end of the body, a break a goto to a label after the
// loop. A label is made where a jump needs it, so the while loop, which has neither, gets none.
TEST_F(Lowering, BreakAndContinueAreGotos) {
  ASSERT_TRUE(parse(R"(
    int g(int n) {
      int s = 0;
      for (int i = 0; i < n; i++) {
        if (i == 3) continue;
        if (i == 7) break;
        s += i;
      }
      while (n) n--;
      return s;
    }
  )"));
  a_statement* statements = body("g");
  ASSERT_EQ(statements->kind, stmk_init);
  a_statement* scope_block = statements->next;
  ASSERT_EQ(scope_block->kind, stmk_block) << "the loop's declaration has a scope around the loop";
  ASSERT_NE(scope_block->block.assoc_scope, nullptr);
  EXPECT_NE(scope_block->directives, nullptr);
  a_statement* loop = scope_block->block.statements;
  ASSERT_EQ(loop->kind, stmk_for);
  EXPECT_NE(loop->directives, nullptr);
  // The variable belongs to the scope of the surrounding block, which leaves a plain assignment as
  // the loop's own initialisation.
  ASSERT_EQ(loop->loop.init->kind, stmk_expr) << "the initialisation is an assignment";
  EXPECT_EQ(op(loop->loop.init->expr), eok_assign);
  EXPECT_EQ(op(loop->expr), eok_lt);
  EXPECT_EQ(op(loop->loop.increment), eok_post_incr);

  a_statement* first = loop->loop.statement->block.statements;
  a_statement* to_continue = first->if_stmt.then_statement;
  ASSERT_EQ(to_continue->kind, stmk_goto);
  a_statement* to_break = first->next->if_stmt.then_statement;
  ASSERT_EQ(to_break->kind, stmk_goto);
  // The body holds the two ifs, s += i and the label. As the increment is kept apart from the
  // body, a jump to this label still runs i++: at i == 3 the addition is skipped and the loop goes
  // on with 4.
  a_statement* last_of_body = first->next->next->next;
  ASSERT_EQ(last_of_body->kind, stmk_label) << "the continue label ends the body";
  EXPECT_EQ(last_of_body->label, to_continue->label);
  // Goto and label statement share one label entry, and the entry points back to the statement;
  // both links have to agree.
  EXPECT_EQ(to_continue->label->statement, last_of_body);
  a_statement* after = loop->next;
  ASSERT_EQ(after->kind, stmk_label) << "the break label follows the loop";
  EXPECT_EQ(after->label, to_break->label);

  a_statement* plain = scope_block->next;
  ASSERT_EQ(plain->kind, stmk_while);
  EXPECT_EQ(plain->next->kind, stmk_return) << "no label without a jump to it";
}

// control_falls_into is set on the case that is entered from above, not on the one that runs on.
// Case 1 has no break, so the flag is on 2 ... 5; the break there keeps it off the default.
TEST_F(Lowering, SwitchKeepsItsCases) {
  ASSERT_TRUE(parse(R"(
    int g(int n) {
      int r = 0;
      switch (n) {
        case 1: r = 1;
        case 2 ... 5: r += 2; break;
        default: r = 9;
      }
      return r;
    }
  )"));
  a_statement* switch_stmt = body("g")->next;
  ASSERT_EQ(switch_stmt->kind, stmk_switch);
  a_switch_stmt_entry* info = switch_stmt->switch_stmt.info;
  a_switch_case_entry* one = info->case_list;
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->case_value->integer.value, 1u);
  EXPECT_FALSE(one->control_falls_into);
  // The range is one entry with both ends, 2 and 5, not four entries. For a single value the entry
  // is its case_value.
  a_switch_case_entry* range = one->next;
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->case_value->integer.value, 2u);
  ASSERT_NE(range->case_value_range_end, nullptr);
  EXPECT_EQ(range->case_value_range_end->integer.value, 5u);
  EXPECT_TRUE(range->control_falls_into);
  // The default is not in the case list; it is reached through info->default_case alone.
  EXPECT_EQ(range->next, nullptr);
  ASSERT_NE(info->default_case, nullptr);
  EXPECT_FALSE(info->default_case->control_falls_into) << "the break before it";
  EXPECT_EQ(info->default_case->assoc_statement->kind, stmk_switch_case);
  // A break out of a switch uses the same goto and label as a break out of a loop.
  EXPECT_EQ(switch_stmt->next->kind, stmk_label) << "the break label";
}

// The five declarations become nine statements: one for a, one for z, a decl and three assignments
// for m, one for s, and a decl and one assignment for r. The cursor walks them in that order, so a
// change in what one declaration yields shifts every check after it.
TEST_F(Lowering, LocalInitialisers) {
  ASSERT_TRUE(parse(R"(
    int f(int);
    void g(int x) {
      int a[3] = {1, 2, 3};
      int z[8] = {0};
      int m[3] = {1, x, 3};
      char s[4] = "ab";
      struct { int i, j; } r = {x};
    }
  )"));
  a_statement* statement = body("g");
  ASSERT_EQ(statement->kind, stmk_init);
  EXPECT_EQ(statement->init->kind, dik_constant);
  EXPECT_EQ(statement->init->constant->kind, ck_aggregate);
  // The value is a constant, yet the variable is automatic and receives it each time control
  // reaches the declaration, hence a dynamic initialisation.
  EXPECT_EQ(statement->init->variable->init_kind, initk_dynamic);

  statement = statement->next;
  ASSERT_EQ(statement->kind, stmk_decl) << "zeros are a decl statement";
  // No init statement carries the zeros; they are recorded on the variable itself, where a pass
  // that looks only at statements would miss them.
  EXPECT_EQ(statement->decl_entities[0]->init_kind, initk_zero);

  statement = statement->next;
  ASSERT_EQ(statement->kind, stmk_decl) << "an aggregate with a run-time element is zeroed first";
  // One run-time element, x, turns the whole list into assignments, the constants 1 and 3
  // included.
  for (int i = 0; i < 3; ++i) {
    statement = statement->next;
    ASSERT_EQ(statement->kind, stmk_expr);
    ASSERT_EQ(op(statement->expr), eok_assign);
    EXPECT_EQ(op(operand(statement->expr, 0)), eok_subscript);
  }

  statement = statement->next;
  ASSERT_EQ(statement->kind, stmk_init);
  // The string takes three of the four bytes with its terminator, and C sets the fourth to zero; a
  // constant covers all of it, so no element is assigned.
  EXPECT_EQ(statement->init->kind, dik_constant);

  statement = statement->next;
  ASSERT_EQ(statement->kind, stmk_decl);
  statement = statement->next;
  ASSERT_EQ(op(statement->expr), eok_assign);
  // The one assignment is for i. The member j gets its zero from the decl before it, so that decl
  // must stay ahead of the assignment.
  EXPECT_EQ(op(operand(statement->expr, 0)), eok_dot_field);
  EXPECT_EQ(statement->next, nullptr) << "the member left to zero is not assigned";
}

}  // namespace

// The names used here come from the unnamed namespace closed above; they stay visible in the rest
// of the file.
TEST_F(Lowering, VariableLengthArrays) {
  ASSERT_TRUE(parse(R"(
    void h(int n, char p[2][n]) { p[1][0] = 1; }
    long g(int rows, int columns) {
      for (int i = 0; i < 2; i++) {
        int m[rows][columns];
        m[0][0] = 1;
      }
      int v[rows + 1];
      return sizeof v;
    }
  )"));
  // The first statement of g is the block around the for loop, made for the declaration of i, so
  // the loop is one level down.
  a_statement* loop = body("g")->block.statements;
  ASSERT_EQ(loop->kind, stmk_for);
  a_statement* statement = nullptr;
  // m[rows][columns] yields one size statement for each of its two bounds, both ahead of the
  // declaration that needs them. On the first turn the cursor is null and starts at the head of
  // the loop's body.
  for (int level = 0; level < 2; ++level) {
    statement = statement ? statement->next : loop->loop.statement->block.statements;
    ASSERT_EQ(statement->kind, stmk_set_vla_size);
    ASSERT_EQ(op(statement->expr), eok_assign) << "the bound's variable is set";
    // The array type names the variable that holds its bound, and the statement must assign that
    // very variable; otherwise later uses of the type would read a bound that was not set.
    EXPECT_EQ(skip_typedefs(statement->vla_type)->array.vla_size_variable, operand(statement->expr, 0)->variable);
  }
  statement = statement->next;
  ASSERT_EQ(statement->kind, stmk_vla_decl);
  EXPECT_TRUE(statement->vla_variable->is_vla);

  // The size and declaration of v come before the return, so it is searched for instead of counted
  // to.
  a_statement* ret = body("g");
  while (ret && ret->kind != stmk_return) ret = ret->next;
  ASSERT_NE(ret, nullptr);
  an_expr_node* size = ret->expr;
  ASSERT_EQ(op(size), eok_cast);
  // sizeof is computed at run time here: with rows = 2, v has 3 elements and the product is 3 * 4
  // = 12. The cast converts it to the long that g returns.
  ASSERT_EQ(op(operand(size, 0)), eok_multiply) << "the bound times the element's size";
  EXPECT_EQ(operand(operand(size, 0), 1)->constant->integer.value, 4u);

  a_statement* entry = body("h");
  // clang's array of two rows of n is of variable length too, with the constant bound 2.
  for (int level = 0; level < 2; ++level, entry = entry->next) {
    ASSERT_EQ(entry->kind, stmk_set_vla_size) << "a parameter's bounds are computed on entry";
    EXPECT_EQ(skip_typedefs(entry->vla_type)->array.vla_size_variable, operand(entry->expr, 0)->variable);
  }
  // After exactly two size statements comes the assignment to p[1][0], which needs the bound to
  // find its row.
  EXPECT_EQ(int(entry->kind), int(stmk_expr));
}

// Without a prototype a caller passes a float as a double and a short as an int. The routine's
// parameters therefore have the promoted types, and x and n become separate variables, converted
// from them before the first statement of the body.
TEST_F(Lowering, RoutinesWithoutPrototypeReceivePromotedArguments) {
  ASSERT_TRUE(parse(R"(
    float half(x, n) float x; short n; { return x / n; }
  )"));
  a_variable* received = routine("half")->parameters;
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(skip_typedefs(received->type)->float_kind, fk_double);
  EXPECT_EQ(skip_typedefs(received->next->type)->integer.int_kind, ik_int);
  a_statement* init = body("half");
  ASSERT_EQ(init->kind, stmk_init) << "the declared parameter is set from the received one";
  EXPECT_STREQ(init->init->variable->name, "x");
  EXPECT_EQ(skip_typedefs(init->init->variable->type)->float_kind, fk_float);
  ASSERT_EQ(op(init->init->expression), eok_cast);
  EXPECT_EQ(operand(init->init->expression, 0)->variable, received);
  // The second init does the same for n, from the int received to the declared short.
  EXPECT_EQ(init->next->kind, stmk_init);
}

TEST_F(Lowering, BuiltinsKeepTheSideEffectsOfTheirArguments) {
  ASSERT_TRUE(parse(R"(
    #include <stdarg.h>
    int g(int x, int z, ...) {
      va_list lists[2], *p = lists;
      va_start(lists[0], z);
      va_end(*p++);
      __builtin_prefetch(p++);
      return __builtin_expect(x, z++);
    }
  )"));
  // The form of the declarations is left open: the loop skips whatever they yield, up to the
  // va_start.
  a_statement* statement = body("g");
  while (statement->kind != stmk_expr || op(statement->expr) != eok_va_start) statement = statement->next;
  EXPECT_TRUE(operand(statement->expr, 0)->is_lvalue) << "the va_list object";
  // The argument *p++ moves p, so it has to be evaluated even though va_end itself leaves no
  // operation behind.
  an_expr_node* end = statement->next->expr;
  ASSERT_EQ(op(end), eok_cast) << "va_end does nothing but its argument's effects";
  EXPECT_EQ(op(operand(end, 0)), eok_address_of);
  an_expr_node* prefetch = statement->next->next->expr;
  ASSERT_EQ(op(prefetch), eok_cast) << "a prefetch is its arguments' effects";
  ASSERT_EQ(op(operand(prefetch, 0)), eok_comma);
  // The three steps down lead through the outer cast, the comma and the conversion of the argument
  // to p++.
  EXPECT_EQ(op(operand(operand(operand(prefetch, 0), 0), 0)), eok_post_incr) << "converted to the builtin's pointer";
  an_expr_node* narrowed = statement->next->next->next->expr;
  ASSERT_EQ(op(narrowed), eok_cast);
  // __builtin_expect returns its first argument, x. The expected value z++ is on the left of the
  // comma, where it is evaluated and dropped; the outer cast brings the long result back to int.
  an_expr_node* expected = operand(narrowed, 0);
  ASSERT_EQ(op(expected), eok_comma);
  ASSERT_EQ(op(operand(expected, 0)), eok_cast) << "to the builtin's long";
  EXPECT_EQ(op(operand(operand(expected, 0), 0)), eok_post_incr);
}

TEST_F(Lowering, AsmStatementsKeepTheirOperands) {
  ASSERT_TRUE(parse(R"(
    int g(int x) {
      int y;
      __asm__ volatile("add %0, %[in]" : "=r"(y), "+m"(x) : [in] "r"(x + 1) : "memory", "s1");
      __asm__("nop");
      return y;
    }
  )"));
  a_statement* statement = body("g");
  // The plain int y before it, with no initialiser, yields no statement, so the asm is the first.
  ASSERT_EQ(statement->kind, stmk_asm);
  an_asm_entry* entry = statement->asm_entry;
  EXPECT_TRUE(entry->gnu_asm_form);
  EXPECT_TRUE(entry->is_volatile);
  EXPECT_STREQ(entry->asm_string, "add %0, %[in]");
  // Outputs and inputs share one list in source order, outputs first, which matches the numbering
  // of %0 and its successors in the text.
  an_asm_operand* output = entry->operands;
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->kind, aok_output);
  EXPECT_STREQ(output->constraint, "=r");
  EXPECT_TRUE(output->expression->is_lvalue) << "an output is stored through its address";
  an_asm_operand* both = output->next;
  ASSERT_NE(both, nullptr);
  // "+m" is read and written, and stays a single operand of its own kind instead of an output
  // paired with an input.
  EXPECT_EQ(both->kind, aok_in_out);
  an_asm_operand* input = both->next;
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->kind, aok_input);
  EXPECT_STREQ(input->name, "in");
  EXPECT_EQ(op(input->expression), eok_add);
  ASSERT_NE(entry->clobbers, nullptr);
  EXPECT_STREQ(entry->clobbers->name, "memory");
  EXPECT_STREQ(entry->clobbers->next->name, "s1");

  ASSERT_EQ(statement->next->kind, stmk_asm);
  // With no colons the statement is in the basic form, and the flag tells the two forms apart.
  EXPECT_FALSE(statement->next->asm_entry->gnu_asm_form);
  EXPECT_FALSE(statement->next->asm_entry->is_volatile);
}

// The result is a nest of commas: compute the exact product in a wide temporary, store it narrowed
// through r, then yield the flag. For a = b = 65536 the exact product is 4294967296, the short
// stored is 0, and as the two differ the flag is 1.
TEST_F(Lowering, ArithmeticWithOverflowIsExactIn64Bits) {
  ASSERT_TRUE(parse(R"(
    _Bool g(unsigned a, unsigned b, short *r) { return __builtin_mul_overflow(a, b, r); }
  )"));
  an_expr_node* comma = body("g")->expr;
  ASSERT_EQ(op(comma), eok_comma);
  an_expr_node* exact = operand(comma, 0);
  ASSERT_EQ(op(exact), eok_assign);
  a_type* wide = skip_typedefs(operand(exact, 0)->type);
  // The largest product, 4294967295 squared, is below 2 to the 64th but above the signed 64-bit
  // maximum, so the temporary has to be unsigned.
  EXPECT_EQ(wide->integer.int_kind, ik_unsigned_long) << "a product of unsigned operands";
  EXPECT_EQ(op(operand(exact, 1)), eok_multiply);
  an_expr_node* rest = operand(comma, 1);
  ASSERT_EQ(op(rest), eok_comma);
  // The store comes before the flag and does not depend on it: r receives the wrapped value on
  // overflow too.
  an_expr_node* store = operand(rest, 0);
  ASSERT_EQ(op(store), eok_assign);
  EXPECT_EQ(op(operand(store, 0)), eok_indirect);
  an_expr_node* flag = operand(rest, 1);
  ASSERT_EQ(op(flag), eok_cast);
  EXPECT_EQ(op(operand(flag, 0)), eok_ne) << "whether the wrapped result differs";

  // Operands of 64 bits mixed with others take two words each; run/integers.c checks the values.
  EXPECT_TRUE(parse("_Bool h(long a, long *r) { return __builtin_add_overflow(a, 1, r); }"));
}

// The address of a global may initialise a static object, so a test for any constant would answer
// 1 for &x; the builtin has to answer 0.
TEST_F(Lowering, OnlyNumbersAreConstantForConstantP) {
  ASSERT_TRUE(parse(R"(
    int x;
    int g(void) { return __builtin_constant_p(&x) * 10 + __builtin_constant_p(3 + 4); }
  )"));
  an_expr_node* sum = body("g")->expr;
  ASSERT_EQ(op(sum), eok_add);
  // The sum and the product are left unfolded, which lets both answers be read separately: one as
  // the first factor of the product, the other as the second term.
  EXPECT_EQ(operand(operand(sum, 0), 0)->constant->integer.value, 0u) << "an address is not a number";
  EXPECT_EQ(operand(sum, 1)->constant->integer.value, 1u);
}
