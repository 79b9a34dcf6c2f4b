// Atomic operations as calls of the atomic library, since the kit's IL has no atomic operation. The routines for 1, 2,
// 4 and 8 bytes take and give integers of that size, so a floating value passes as its bits. An _Atomic object is read
// and written through the same routines, and updated by an exchange that is retried until nothing came between the
// read and the write:
//
//   x op= v   ->  ({ old = load(&x); retry: new = old op v; if (!compare_exchange(&x, &old, new)) goto retry; new; })

#include "clang/AST/Expr.h"
#include "converter.h"
#include "intrin/builtin.h"
#include "region.h"

using namespace clang;

namespace qxc {

namespace {

// The value of __ATOMIC_SEQ_CST, which orderNode passes where the source names no order.
constexpr int64_t kSequentiallyConsistent = 5;
constexpr uint64_t kLargestSized = 8;

// The sizes that have a routine of their own. atomicExpr tests this before it builds a routine
// name, so a 16-byte value is reported and gets no call.
bool isSized(uint64_t bytes) { return bytes == 1 || bytes == 2 || bytes == 4 || bytes == kLargestSized; }

// The integer only carries the bits, so its signedness does not matter to the routine; the callers
// convert the result back to the type they need.
kit::a_type* sizedInteger(uint64_t bytes) {
  switch (bytes) {
    case 1: return kit::integer_type_of_kind(kit::ik_signed_char);
    case 2: return kit::integer_type_of_kind(kit::ik_short);
    case 4: return kit::integer_type_of_kind(kit::ik_int);
    default: return kit::integer_type_of_kind(kit::ik_long);
  }
}

kit::a_type* intType() { return kit::integer_type_of_kind(kit::ik_int); }
kit::a_type* voidPointer() { return kit::make_pointer_type(kit::void_type()); }

// The operations that update an object and give the old value (fetch_add) or the new one (add_fetch).
struct Update {
  AtomicExpr::AtomicOp op;
  // The middle of the routine's name: "add" for 4 bytes becomes __atomic_fetch_add_4, or
  // __atomic_add_fetch_4 when the new value is wanted.
  const char* stem;
  bool gives_new;
};
// The C11 operations stand here only in the form that gives the old value. An operation without an
// entry goes on to the switch in atomicExpr, which reports what it does not list.
constexpr Update kUpdates[] = {
    {AtomicExpr::AO__atomic_fetch_add, "add", false},       {AtomicExpr::AO__c11_atomic_fetch_add, "add", false},
    {AtomicExpr::AO__atomic_add_fetch, "add", true},        {AtomicExpr::AO__atomic_fetch_sub, "sub", false},
    {AtomicExpr::AO__c11_atomic_fetch_sub, "sub", false},   {AtomicExpr::AO__atomic_sub_fetch, "sub", true},
    {AtomicExpr::AO__atomic_fetch_and, "and", false},       {AtomicExpr::AO__c11_atomic_fetch_and, "and", false},
    {AtomicExpr::AO__atomic_and_fetch, "and", true},        {AtomicExpr::AO__atomic_fetch_or, "or", false},
    {AtomicExpr::AO__c11_atomic_fetch_or, "or", false},     {AtomicExpr::AO__atomic_or_fetch, "or", true},
    {AtomicExpr::AO__atomic_fetch_xor, "xor", false},       {AtomicExpr::AO__c11_atomic_fetch_xor, "xor", false},
    {AtomicExpr::AO__atomic_xor_fetch, "xor", true},        {AtomicExpr::AO__atomic_fetch_nand, "nand", false},
    {AtomicExpr::AO__c11_atomic_fetch_nand, "nand", false}, {AtomicExpr::AO__atomic_nand_fetch, "nand", true},
};

// Null means that the operation is not an update, and atomicExpr uses it as that test too.
const Update* updateOf(AtomicExpr::AtomicOp op) {
  for (const Update& update : kUpdates)
    if (update.op == op) return &update;
  return nullptr;
}

// Lists just the two operations whose operand may count elements of a pointer's target; atomicExpr
// then scales the operand to bytes.
bool isC11(AtomicExpr::AtomicOp op) {
  return op == AtomicExpr::AO__c11_atomic_fetch_add || op == AtomicExpr::AO__c11_atomic_fetch_sub;
}

}  // namespace

// A call of the library's routine `name`, declared on first use with the types of these arguments.
kit::an_expr_node* Converter::atomicCall(const std::string& name, kit::a_type* result,
                                         std::initializer_list<kit::an_expr_node*> arguments, const Expr* source) {
  // The reference points into the map, so the assignment below also records the routine under its
  // name. The parameter types come from the first call alone. Callers therefore cast to the same
  // types for one name: void pointers for objects, sized integers for values, int for orders.
  kit::a_routine*& routine = library_routines_[name];
  if (!routine) {
    // Calls from different routines share the declaration, so it is allocated in the file scope
    // region and not in that of the routine being converted.
    RegionScope file_scope(kit::file_scope_region);
    routine = kit::il_new<kit::a_routine>();
    routine->name = kit::il_string(name.c_str());
    routine->type = kit::il_new<kit::a_type>();
    routine->type->kind = kit::tk_routine;
    routine->type->routine = kit::il_new<kit::a_routine_type_supplement>();
    routine->type->routine->return_type = result;
    routine->type->routine->prototyped = true;
    kit::a_param_type** tail = &routine->type->routine->param_type_list;
    for (kit::an_expr_node* argument : arguments) {
      *tail = kit::il_new<kit::a_param_type>();
      (*tail)->declared_type = argument->type;
      tail = &(*tail)->next;
    }
    routine->storage_class = kit::sc_extern;
    routine->name_linkage = kit::nlk_external;
    routine->builtin_function_kind = uint16_t(builtin_lookup(name));
    appendRoutine(routine);
  }
  kit::an_expr_node* callee = node(kit::enk_routine, kit::make_pointer_type(routine->type), source);
  callee->routine = routine;
  routine->called = true;
  kit::an_expr_node* call = operation(kit::eok_call, result, {callee}, source);
  // The operands of a call form one list, the callee first and the arguments after it. Linking
  // overwrites `next`, so an argument must be a fresh node that stands in no other list.
  kit::an_expr_node** tail = &callee->next;
  for (kit::an_expr_node* argument : arguments) {
    *tail = argument;
    tail = &argument->next;
  }
  return call;
}

kit::an_expr_node* Converter::addressOf(kit::an_expr_node* object, const Expr* source) {
  // The routine reaches the object through memory, so the object has to be marked. The cast to a
  // void pointer gives the parameter one type, whatever the object's type is.
  markAddressTaken(object);
  return castNode(voidPointer(), operation(kit::eok_address_of, kit::make_pointer_type(object->type), {object}, source),
                  source);
}

// The memory order that an operation names, or the strongest.
kit::an_expr_node* Converter::orderNode(const Expr* order, const Expr* source) {
  // The cast to int matches the declared parameter. An order that is computed at run time is
  // passed on as it is, not folded to a constant.
  return order ? castNode(intType(), rvalue(order), order)
               : constantNode(integerConstant(intType(), kSequentiallyConsistent), source);
}

// What lies at `address`, read as the type.
kit::an_expr_node* Converter::readAs(kit::a_type* type, kit::an_expr_node* address, const Expr* source) {
  kit::an_expr_node* at =
      operation(kit::eok_indirect, type, {castNode(kit::make_pointer_type(type), address, source)}, source);
  // The result can be assigned to, as `into` in atomicExpr does; whoever wants the value wraps it
  // in toRvalue.
  at->is_lvalue = true;
  return at;
}

// The bits of a variable, as the routines take them.
kit::an_expr_node* Converter::bitsOf(kit::a_variable* variable, uint64_t bytes, const Expr* source) {
  // The variable is read through a pointer to an integer of its size, so nothing is converted: a
  // float that holds 1.0f gives 0x3F800000.
  return toRvalue(readAs(sizedInteger(bytes), addressOf(variableNode(variable, source), source), source));
}

// The value of an _Atomic object.
kit::an_expr_node* Converter::atomicLoad(const Expr* object, kit::a_type* result_type, const Expr* source) {
  const uint64_t bytes = context_.getTypeSizeInChars(object->getType()).getQuantity();
  kit::an_expr_node* call = atomicCall("__atomic_load_" + std::to_string(bytes), sizedInteger(bytes),
                                       {addressOf(expr(object), source), orderNode(nullptr, source)}, source);
  // For an integer or a pointer, a conversion from the routine's integer is enough. A floating
  // value must be reinterpreted: converting the bits 0x3F800000 would give 1065353216.0 and not
  // 1.0f.
  if (!object->getType()->getAs<AtomicType>()->getValueType()->isFloatingType())
    return castNode(result_type, call, source);
  return valueOfBits(call, result_type, source);
}

// A floating value as the bits that the routines take: converting it would pass its value rounded to an integer.
kit::an_expr_node* Converter::bitsOfValue(kit::an_expr_node* value, uint64_t bytes, const Expr* source) {
  // Bits can only be read from memory, so the value goes into a generated variable first. For 1.5f
  // the result is 0x3FC00000, where a conversion to int would give 1.
  kit::a_variable* held = generatedVariable(value->type, "bits");
  kit::an_expr_node* hold = operation(kit::eok_assign, held->type, {variableNode(held, source), value}, source);
  kit::an_expr_node* bits = bitsOf(held, bytes, source);
  // The comma operator makes sure that the variable is assigned before its bits are read.
  return operation(kit::eok_comma, bits->type, {hold, bits}, source);
}

// The floating value whose bits a routine gave.
kit::an_expr_node* Converter::valueOfBits(kit::an_expr_node* bits, kit::a_type* type, const Expr* source) {
  // The reverse of bitsOfValue: the routine's integer is kept in a variable, and that memory is
  // read as the floating type.
  kit::a_variable* held = generatedVariable(bits->type, "loaded");
  kit::an_expr_node* keep = operation(kit::eok_assign, held->type, {variableNode(held, source), bits}, source);
  kit::an_expr_node* value = toRvalue(readAs(type, addressOf(variableNode(held, source), source), source));
  return operation(kit::eok_comma, type, {keep, value}, source);
}

// x = v: the value is v as stored.
kit::an_expr_node* Converter::atomicStore(const BinaryOperator* assignment, kit::a_type* result_type) {
  const uint64_t bytes = context_.getTypeSizeInChars(assignment->getLHS()->getType()).getQuantity();
  // The right side is evaluated once, into this variable. Both the store and the value of the
  // whole expression come from it, so the object is not read again after another thread may have
  // changed it.
  kit::a_variable* held = generatedVariable(result_type, "stored");
  kit::an_expr_node* hold = operation(kit::eok_assign, result_type,
                                      {variableNode(held, assignment), rvalue(assignment->getRHS())}, assignment);
  kit::an_expr_node* store = atomicCall("__atomic_store_" + std::to_string(bytes), kit::void_type(),
                                        {addressOf(expr(assignment->getLHS()), assignment),
                                         bitsOf(held, bytes, assignment), orderNode(nullptr, assignment)},
                                        assignment);
  kit::an_expr_node* value = toRvalue(variableNode(held, assignment));
  // Nested commas fix the order: the right side is held, then stored, then given as the result.
  return operation(kit::eok_comma, result_type,
                   {hold, operation(kit::eok_comma, result_type, {store, value}, assignment)}, assignment);
}

// x op= v, ++x, x++, --x and x--: the old value is read, the new one computed from it, and the exchange retried until
// the object still held the old value when the new one went in.
kit::an_expr_node* Converter::atomicUpdate(const Expr* update, const Expr* object, kit::an_expr_operator_kind kind,
                                           const Expr* operand, bool gives_old, kit::a_type* result_type) {
  // The update needs generated variables, a label and a block of statements, which exist only
  // inside a routine.
  if (!routine_state_.routine) {
    unsupported(update->getExprLoc(), "an update of an _Atomic object outside a routine is not supported");
    return errorNode(result_type, update);
  }
  const QualType value_type = object->getType()->getAs<AtomicType>()->getValueType();
  const uint64_t bytes = context_.getTypeSizeInChars(value_type).getQuantity();
  // The object's address is computed once, before the loop: `*p++ += 1` must advance p a single
  // time, however often the exchange is retried.
  kit::a_variable* address = generatedVariable(voidPointer(), "object");
  kit::a_variable* old_value = generatedVariable(result_type, "old");
  kit::a_variable* new_value = generatedVariable(result_type, "new");
  // The operand keeps its own type, so `i += 0.5` on an integer still adds 0.5 before the result
  // is cut. The increments and decrements have no operand, and `by` is null for them.
  kit::a_variable* by = operand ? generatedVariable(type(operand->getType()), "by") : nullptr;
  // Each use builds a new node, because operands are linked through their `next` and one node
  // cannot stand in two lists.
  auto value = [&](kit::a_variable* variable) { return toRvalue(variableNode(variable, update)); };
  auto assign = [&](kit::a_variable* variable, kit::an_expr_node* computed) {
    return operation(kit::eok_assign, variable->type, {variableNode(variable, update), computed}, update);
  };

  StatementList list;
  kit::a_statement* body = newStatement(kit::stmk_block, update, current_statement_);
  list.append(expressionStatement(assign(address, addressOf(expr(object), update)), update, body));
  // Evaluated before the retry label, so a call on the right side of the update runs once.
  if (by) list.append(expressionStatement(assign(by, rvalue(operand)), update, body));
  // A plain read is enough to start: the exchange checks it.
  list.append(
      expressionStatement(assign(old_value, toRvalue(readAs(result_type, value(address), update))), update, body));
  // The label stands after the first read, not before it: an exchange that fails writes the
  // object's current value into `old`, so the next round already has what it needs.
  kit::a_label* retry = generatedLabel("retry");
  list.append(labelStatement(retry, body));

  // Pointer arithmetic stays in the pointer's own type, while other compound updates use the
  // computation type that clang gives.
  const bool pointer = kind == kit::eok_padd || kind == kit::eok_psubtract;
  kit::an_expr_node* changed;
  if (by) {
    const auto* compound = dyn_cast<CompoundAssignOperator>(update);
    // The usual conversions apply before the operation. For an _Atomic signed char of 100, `c +=
    // 1000` is computed in int as 1100, and the cast back to the object's type below leaves 76.
    kit::a_type* computation = compound && !pointer ? type(compound->getComputationLHSType()) : result_type;
    changed = operation(kind, computation, {castNode(computation, value(old_value), update), value(by)}, update);
  } else {
    changed =
        operation(kind, result_type, {value(old_value), constantNode(integerConstant(intType(), 1), update)}, update);
  }
  // Set on the finished node, since operation() is not told that this is pointer arithmetic.
  if (pointer) changed->operation.type_kind = kit::tk_pointer;
  list.append(expressionStatement(assign(new_value, castNode(result_type, changed, update)), update, body));

  // `old` goes by address as the expected value. The constant 0 asks for the strong form, and the
  // two orders are those for success and for failure. The comparison is of bits, so a NaN matches
  // itself and the loop can end.
  kit::an_expr_node* exchanged = atomicCall(
      "__atomic_compare_exchange_" + std::to_string(bytes), intType(),
      {value(address), addressOf(variableNode(old_value, update), update), bitsOf(new_value, bytes, update),
       constantNode(integerConstant(intType(), 0), update), orderNode(nullptr, update), orderNode(nullptr, update)},
      update);
  kit::a_statement* again = newStatement(kit::stmk_if, update, body);
  // The routine gives 0 when the object no longer held `old`; the update is then computed again
  // from the value just written there.
  again->expr = operation(kit::eok_eq, intType(), {exchanged, zeroOf(intType(), update)}, update);
  kit::a_statement* jump = newStatement(kit::stmk_goto, update, again);
  jump->label = retry;
  again->if_stmt.then_statement = jump;
  list.append(again);

  // `x++` gives `old` and `++x` gives `new`. Both are local copies, so the result belongs to the
  // exchange that succeeded, whatever other threads do afterwards.
  kit::a_statement* result = expressionStatement(value(gives_old ? old_value : new_value), update, body);
  // The value of the last statement is the value of the block, so it must count as a result that
  // is used.
  result->kind = kit::stmk_stmt_expr_result;
  result->expr->result_is_not_used = false;
  list.append(result);

  body->block.statements = list.first;
  kit::an_expr_node* block = node(kit::enk_statement, result_type, update);
  block->statement = body;
  return block;
}

// The __atomic and __c11_atomic builtins. Those that take their values by address read and write them as bits.
kit::an_expr_node* Converter::atomicExpr(const AtomicExpr* atomic, kit::a_type* result_type) {
  const QualType value_type = atomic->getValueType();
  const uint64_t bytes = context_.getTypeSizeInChars(value_type).getQuantity();
  const std::string size = "_" + std::to_string(bytes);
  // The size becomes part of the routine's name, so this comes first. A struct is refused even
  // when it has 4 bytes, because the casts below work on scalars.
  if (!isSized(bytes) || !value_type->isScalarType() || value_type->isAnyComplexType()) {
    unsupported(atomic->getExprLoc(), "an atomic operation on a value of this type is not supported");
    return errorNode(result_type, atomic);
  }
  // The routines that update an object compute on integers.
  const bool floating = value_type->isRealFloatingType();
  // fetch_add on the bits of a float would add integers and give a meaningless value.
  if (floating && updateOf(atomic->getOp())) {
    unsupported(atomic->getExprLoc(), "an atomic arithmetic operation on a floating value is not supported");
    return errorNode(result_type, atomic);
  }
  kit::a_type* bits = sizedInteger(bytes);
  kit::an_expr_node* object = castNode(voidPointer(), rvalue(atomic->getPtr()), atomic);
  // A floating operand is first converted to the object's type and then taken as bits: storing the
  // int 1 into an atomic float passes 0x3F800000, not 1.
  auto passed = [&](const Expr* value) {
    return floating ? bitsOfValue(castNode(type(value_type), rvalue(value), atomic), bytes, atomic)
                    : castNode(bits, rvalue(value), atomic);
  };
  auto at = [&](const Expr* address) { return readAs(bits, rvalue(address), atomic); };
  auto order = [&] { return orderNode(atomic->getOrder(), atomic); };
  auto given = [&](kit::an_expr_node* call) { return castNode(result_type, call, atomic); };
  // For the operations that return the value itself; those that write it through a pointer use
  // `into`.
  auto old_value = [&](kit::an_expr_node* call) {
    return floating ? valueOfBits(call, result_type, atomic) : given(call);
  };
  // The routine's integer is stored through the address as an integer of the same size, so a
  // floating value arrives with its bits unchanged.
  auto into = [&](const Expr* address, kit::an_expr_node* call) {
    return given(operation(kit::eok_assign, bits, {at(address), call}, atomic));
  };

  if (const Update* update = updateOf(atomic->getOp())) {
    const std::string name = update->gives_new ? std::string("__atomic_") + update->stem + "_fetch" + size
                                               : std::string("__atomic_fetch_") + update->stem + size;
    kit::an_expr_node* by = passed(atomic->getVal1());
    // With 4-byte elements, an operand of 3 in __c11_atomic_fetch_add becomes 12 in the call,
    // while __atomic_fetch_add passes 3 as written.
    if (value_type->isPointerType() && isC11(atomic->getOp())) {
      // The C11 operations count in elements, the routine and the GNU operations in bytes.
      const uint64_t element = context_.getTypeSizeInChars(value_type->getPointeeType()).getQuantity();
      by = operation(kit::eok_multiply, bits, {by, constantNode(integerConstant(bits, element), atomic)}, atomic);
    }
    return given(atomicCall(name, bits, {object, by, order()}, atomic));
  }

  switch (atomic->getOp()) {
    case AtomicExpr::AO__c11_atomic_init:
      // No other thread may see the object before it is initialised, so this is a plain store, and has no order.
      return given(operation(kit::eok_assign, bits, {at(atomic->getPtr()), passed(atomic->getVal1())}, atomic));
    case AtomicExpr::AO__c11_atomic_load:
    case AtomicExpr::AO__atomic_load_n:
      return old_value(atomicCall("__atomic_load" + size, bits, {object, order()}, atomic));
    // The form without _n has no value of its own: what was loaded goes to the address in the
    // second argument.
    case AtomicExpr::AO__atomic_load:
      return into(atomic->getVal1(), atomicCall("__atomic_load" + size, bits, {object, order()}, atomic));
    case AtomicExpr::AO__c11_atomic_store:
    case AtomicExpr::AO__atomic_store_n:
      return atomicCall("__atomic_store" + size, kit::void_type(), {object, passed(atomic->getVal1()), order()},
                        atomic);
    // The value to store lies behind a pointer and is read there as bits, so it needs no
    // conversion through `passed`.
    case AtomicExpr::AO__atomic_store:
      return atomicCall("__atomic_store" + size, kit::void_type(), {object, toRvalue(at(atomic->getVal1())), order()},
                        atomic);
    case AtomicExpr::AO__c11_atomic_exchange:
    case AtomicExpr::AO__atomic_exchange_n:
      return old_value(
          atomicCall("__atomic_exchange" + size, bits, {object, passed(atomic->getVal1()), order()}, atomic));
    // The first pointer gives the new value, and the second receives the old one.
    case AtomicExpr::AO__atomic_exchange:
      return into(atomic->getVal2(), atomicCall("__atomic_exchange" + size, bits,
                                                {object, toRvalue(at(atomic->getVal1())), order()}, atomic));
    case AtomicExpr::AO__c11_atomic_compare_exchange_strong:
    case AtomicExpr::AO__c11_atomic_compare_exchange_weak:
    case AtomicExpr::AO__atomic_compare_exchange_n:
    case AtomicExpr::AO__atomic_compare_exchange: {
      const AtomicExpr::AtomicOp op = atomic->getOp();
      // The C11 operations say in their name whether the exchange may fail spuriously; the
      // __atomic ones take it as an argument, which need not be a constant.
      kit::an_expr_node* weak = op == AtomicExpr::AO__c11_atomic_compare_exchange_weak
                                    ? constantNode(integerConstant(intType(), 1), atomic)
                                : op == AtomicExpr::AO__c11_atomic_compare_exchange_strong
                                    ? constantNode(integerConstant(intType(), 0), atomic)
                                    : castNode(intType(), rvalue(atomic->getWeak()), atomic);
      // Only the form without _n gives the desired value by address; the other three pass it
      // directly.
      kit::an_expr_node* desired =
          op == AtomicExpr::AO__atomic_compare_exchange ? toRvalue(at(atomic->getVal2())) : passed(atomic->getVal2());
      // The expected value is passed as the pointer that the source gives, because the routine
      // writes the object's actual value there when the comparison fails. The int result is then
      // converted to the expression's type.
      return given(atomicCall("__atomic_compare_exchange" + size, intType(),
                              {object, castNode(voidPointer(), rvalue(atomic->getVal1()), atomic), desired, weak,
                               order(), orderNode(atomic->getOrderFail(), atomic)},
                              atomic));
    }
    default:
      unsupported(atomic->getExprLoc(), "this atomic operation is not supported");
      return errorNode(result_type, atomic);
  }
}

}  // namespace qxc
