// A routine whose flow graph is given as lists of successors.
#pragma once

#include "../routine_fixture.h"
#include "p2mem/p2mem.h"

class GraphTest : public RoutineTest {
 protected:
  void TearDown() override {
    p2mem_end_analysis_pools();
    RoutineTest::TearDown();
  }

  // Block 0 is the entry, and a block with two successors ends in a branch.
  void make_graph(const std::vector<std::vector<int>>& succs) {
    for (size_t i = 0; i < succs.size(); ++i) b.push_back(new_bblock());
    BBLOCK_Add_Entry(b[0]);
    for (size_t i = 0; i < succs.size(); ++i) {
      for (int succ : succs[i]) add_flow_edge_second(b[i], b[succ]);
      if (succs[i].size() == 2) append(b[i], OPER_New_Branch({OP_IF_EQT, TC_SI64}, number(0), number(1), 0.5f));
    }
  }

  STAT* put(int block, OPER* op) {
    return BBLOCK_Is_Closed(b[block]) ? STAT_Insert_Before(b[block]->last_stat, new_stat(op)) : append(b[block], op);
  }
  STAT* copy(int block, VALUE* dest, VALUE* source) { return put(block, OPER_New_Assign(dest, source)); }

  // The block in short, as in "x=GADD(y,-3) AST(x,p,0,8)". Operands that are only defined are left out.
  static std::string listing(const BBLOCK* block) {
    auto name = [](const VALUE* value) -> std::string {
      if (const TEMP* temp = VALUE_As_Temp(value)) return temp->name[0] == '?' ? "new" : temp->name;
      return CONST_Is_Int(value) ? std::to_string(CONST_Int_Value(value)) : "#";
    };
    std::string text;
    for (const STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      text += (text.empty() ? "" : " ") + (op->has(SLOT_dest) ? name(op->dest()) + "=" : "") + op->group_name() + "(";
      const Span<VALUE*> terms = op->has(SLOT_inverted) ? op->operands() : Span<VALUE*>();
      for (VALUE*& value : op->uses()) {
        if (text.back() != '(') text += ",";
        for (int i = 0; i < terms.size(); ++i)
          if (&terms[i] == &value && op->inverted()[i]) text += "-";
        text += name(value);
      }
      text += ")";
    }
    return text;
  }

  std::vector<BBLOCK*> b;
};
