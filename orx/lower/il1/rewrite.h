// Replaces one IL-1 statement by a sequence, and keeps the temps' lists true:
//
//   Il1Rewriter r(stat);
//   VALUE* product = r.emit(IL1_New_Gimul(IL1_New_Temp(type), a, b));
//   r.finish(IL1_New_Gadd(result, product, c));
//
// Each operation is as volatile as the one that it helps to replace.
#pragma once

#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/temps.h"
#include "oper/construct.h"

class Il1Rewriter {
 public:
  explicit Il1Rewriter(STAT* stat) : stat_(stat) {}

  // Before the statement. Returns the result, if there is one.
  VALUE* emit(OPER* op) const { return IL1_Emit_Before(stat_, inheriting(op))->oper->value_in(SLOT_dest); }
  // In place of the statement's operation, which is deleted.
  void finish(OPER* op) const { IL1_Replace_Oper(stat_, inheriting(op)); }

  // Between integer types, or between floating ones.
  VALUE* converted(DTYPE type, VALUE* value) const {
    return value->dtype == type ? value : emit(IL1_New_Conversion(IL1_New_Temp(type), value));
  }
  void finish_with(VALUE* result, VALUE* value) const {
    finish(value->dtype == result->dtype ? IL1_New_Assign(result, value) : IL1_New_Conversion(result, value));
  }

 private:
  OPER* inheriting(OPER* op) const { return OPER_Inherit(op, stat_->oper); }

  STAT* stat_;
};
