// GNU asm statements: the template, the operands with their constraints as written, and the clobbers.

#include "clang/AST/Stmt.h"
#include "converter.h"
#include "kit/operations.h"

namespace qxc {

using namespace clang;

kit::an_asm_entry* Converter::asmEntry(const GCCAsmStmt* statement) {
  // The entry keeps the template and constraints as the source writes them; operands and clobbers
  // are appended below in source order.
  auto* entry = kit::il_new<kit::an_asm_entry>();
  entry->asm_string = kit::il_string(statement->getAsmString()->getString().str().c_str());
  // Clang calls a statement simple when it has no colon after the template: `asm("nop")` leaves
  // this false, `asm("nop" :)` sets it.
  entry->gnu_asm_form = !statement->isSimple();
  entry->is_volatile = statement->isVolatile();
  entry->position = position(statement->getAsmLoc());
  // The caller still gets an entry, with its template and position but without operands or
  // clobbers, so conversion can go on after the report.
  if (statement->isAsmGoto()) {
    unsupported(statement->getAsmLoc(), "asm goto is not supported");
    return entry;
  }

  // `tail` is the link to fill next, which keeps the list in order without walking it.
  kit::an_asm_operand** tail = &entry->operands;
  auto add = [&](kit::an_asm_operand_kind kind, llvm::StringRef constraint, llvm::StringRef name,
                 kit::an_expr_node* expression) {
    auto* operand = kit::il_new<kit::an_asm_operand>();
    operand->kind = kind;
    operand->constraint = kit::il_string(constraint.str().c_str());
    if (!name.empty()) operand->name = kit::il_string(name.str().c_str());
    operand->expression = expression;
    *tail = operand;
    tail = &operand->next;
  };
  // Outputs precede inputs because the template numbers its operands that way: after two outputs,
  // the first input is %2. An output stays an lvalue to be written, while an input is read as a
  // value.
  for (unsigned i = 0; i < statement->getNumOutputs(); ++i)
    add(statement->isOutputPlusConstraint(i) ? kit::aok_in_out : kit::aok_output, statement->getOutputConstraint(i),
        statement->getOutputName(i), expr(statement->getOutputExpr(i)));
  for (unsigned i = 0; i < statement->getNumInputs(); ++i)
    add(kit::aok_input, statement->getInputConstraint(i), statement->getInputName(i),
        rvalue(statement->getInputExpr(i)));

  kit::an_asm_clobber** clobber_tail = &entry->clobbers;
  for (unsigned i = 0; i < statement->getNumClobbers(); ++i) {
    auto* clobber = kit::il_new<kit::an_asm_clobber>();
    clobber->name = kit::il_string(statement->getClobber(i).str().c_str());
    *clobber_tail = clobber;
    clobber_tail = &clobber->next;
  }
  return entry;
}

}  // namespace qxc
