// The optimiser knows only scalars. This pass turns each copy or clearing of a whole record into one access for each
// scalar in it, or into a call when the record is large or irregular.

#include <algorithm>
#include <vector>

#include "const/const.h"
#include "il/fe_hooks.h"
#include "il/flow_graph.h"
#include "il1/call.h"
#include "il1/def_ref.h"
#include "il1/emit.h"
#include "il1/mem.h"
#include "il1/passes.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

constexpr int kAddressScale = 3;

DTYPE element_dtype(const VAR* leaf) { return leaf->is_complex ? DTYPE_Make(BTYPE_C, 8 * leaf->esize) : leaf->dtype; }

// One side of a transfer: an address, and the statement before which its accesses go. All reads stay where the record
// was loaded and all writes where it was stored. The source of a clearing has neither.
struct Side {
  STAT* stat = nullptr;
  VALUE* address = nullptr;

  VALUE* emit(OPER* op) const { return IL1_Emit_Before(stat, op)->oper->value_in(SLOT_dest); }

  Side member(VAR* field) const {
    return stat ? Side{stat, emit(IL1_New_Dot_Field(IL1_New_Temp(DTYPE_P64), address, field, stat))} : Side{};
  }
};

// The elements of an array, the last dimension fastest. The strides are the row-major byte strides, worked out in the
// type of the first upper bound; the bounds are read as 32-bit numbers.
class ElementCursor {
 public:
  explicit ElementCursor(const VAR* array) : dimensions_(array->dinfo, array->dinfo_count) {
    const int n = dimensions_.size();
    strides_.resize(n);
    VALUE* stride = CONST_Int(dimensions_[0].ubound->dtype, array->esize);
    for (int i = n - 1; i >= 0; --i) {
      strides_[i] = stride;
      if (i == 0) break;
      const dimension& next = dimensions_[i];
      VALUE* count = CONST_Add(CONST_Subtract(next.ubound, next.lbound), CONST_Int(next.ubound->dtype, 1));
      stride = count ? CONST_Multiply(stride, count) : nullptr;
      require(stride, "An array's stride is no constant.");
    }
    done_ = false;
    for (const dimension& bounds : dimensions_) {
      lowers_.push_back(bounds.lbound);
      done_ |= bound(bounds.ubound) < bound(bounds.lbound);
    }
    indexes_ = lowers_;
  }

  bool done() const { return done_; }

  void advance() {
    for (int i = dimensions_.size() - 1; i >= 0; --i) {
      const int32_t next = bound(indexes_[i]) + 1;
      const bool wraps = next > bound(dimensions_[i].ubound);
      indexes_[i] = wraps ? lowers_[i] : CONST_Int(lowers_[i]->dtype, next);
      if (!wraps) return;
    }
    done_ = true;
  }

  OPER* subscripted(OPER* op) const { return OPER_Set_Subscripts(op, strides_, indexes_, lowers_); }

  Side address(Side array, VAR* element) const {
    if (!array.stat) return {};
    OPER* op = OPER_New_Address(operation_word(OP_ATADDR).with_scale(kAddressScale), IL1_New_Temp(DTYPE_P64),
                                memory_address(element, array.address));
    return {array.stat, array.emit(subscripted(op))};
  }

 private:
  static int32_t bound(const VALUE* constant) { return int32_t(CONST_Int_Value(constant)); }

  Span<const dimension> dimensions_;
  std::vector<VALUE*> strides_, lowers_, indexes_;
  bool done_;
};

// `element` is null unless the scalar is one of an array.
void copy_scalar(VAR* type, Side from, Side to, const ElementCursor* element = nullptr) {
  const DTYPE dtype = element_dtype(type);
  auto place = [&](Side side, OPER* op, operation_group subscripted_group) {
    if (!element) return side.emit(op);
    OPER* subscripted = OPER_Copy_As(op, op->with_group(subscripted_group).with_scale(IL1_Dtype_Size_Class(dtype)));
    OPER_Delete(op);
    return side.emit(element->subscripted(subscripted));
  };
  VALUE* value = from.stat ? place(from, IL1_New_Stload(IL1_New_Temp(dtype), from.address, type, from.stat), OP_ATLOAD)
                           : CONST_Make(dtype, 0);
  place(to, IL1_New_Ststore(value, to.address, type, to.stat), OP_ATSTORE);
}

void IL1_Copy_Array(const VAR* array, Side from, Side to);

// A member, or an element, is a record of its own or a scalar; a complex number is copied whole.
bool is_record(const VAR* var) {
  require(VAR_Is_Scalar(var) || VAR_Is_Record(var));
  return VAR_Is_Record(var) && !var->is_complex;
}

void IL1_Copy_Record(const VAR* record, Side from, Side to) {
  for (VAR* member : VAR_Members(record)) {
    const Side source = from.member(member), destination = to.member(member);
    VAR* type = SYM_Type_Record(member);
    const bool is_array = VAR_Is_Array(member);
    if (is_array)
      IL1_Copy_Array(type, source, destination);
    else if (is_record(member))
      IL1_Copy_Record(type, source, destination);
    else
      copy_scalar(type, source, destination);
  }
}

void IL1_Copy_Array(const VAR* array, Side from, Side to) {
  VAR* type = SYM_Hook_Type_Of(FEHOOK_Underlying_Array_Element_Type(SYM_Front_End_Entity(array)));
  const bool of_records = is_record(type);
  for (ElementCursor element(array); !element.done(); element.advance()) {
    if (of_records) {
      const Side source = element.address(from, type);
      IL1_Copy_Record(type, source, element.address(to, type));
    } else {
      copy_scalar(type, from, to, &element);
    }
  }
}

// A clearing is a copy without a source: every scalar of the destination gets its zero.
void IL1_Zero_Record(const VAR* record, Side to) { IL1_Copy_Record(record, Side{}, to); }
void IL1_Zero_Array(const VAR* array, Side to) { IL1_Copy_Array(array, Side{}, to); }

// A record template's element is the record; an array template's is one element, and the array is all of them.
uint64_t bytes_of(const VAR* type) { return VAR_Is_Array(type) ? type->size : type->esize; }
bool is_large(const VAR* type) { return bytes_of(type) >= uint64_t(P1OPT_memcpy_structure); }

void call_instead(STAT* store, OPER* call, volatility_kind volatility) {
  call->set_volatility(volatility);
  IL1_Emit_Before(store, call);
}

void assign_record(STAT* store) {
  STAT* load = TEMP_Single_Def(store->oper->src1());
  require(load && load->oper->is(OP_STLOAD), "A stored record does not come from one load.");
  const Side from{load, load->oper->base()}, to{store, store->oper->base()};
  VAR *from_type = load->oper->var(), *type = store->oper->var();

  const bool by_call = is_large(type) || from_type->is_union || type->is_union || !SYM_Front_End_Entity(from_type) ||
                       !SYM_Front_End_Entity(type) ||
                       !FEHOOK_Identical_Types_Ignoring_Qualifiers(SYM_Front_End_Entity(from_type),
                                                                   SYM_Front_End_Entity(type)) ||
                       !SYM_Var_Is_Plain(from_type) || !SYM_Var_Is_Plain(type);
  if (by_call)
    call_instead(store, IL1_Gen_Memcpy_Call(to.address, from.address, CONST_Int(DTYPE_SI64, bytes_of(type))),
                 std::max(load->oper->volatility(), store->oper->volatility()));
  else if (VAR_Is_Array(type))
    IL1_Copy_Array(type, from, to);
  else if (VAR_Is_Record(type))
    IL1_Copy_Record(type, from, to);
  else
    copy_scalar(type, from, to);
  IL1_Remove_Stat(store);
  IL1_Remove_Stat_If_Unused(load);
}

void clear_record(STAT* store) {
  const Side to{store, store->oper->base()};
  VAR* type = store->oper->var();
  if (is_large(type) || type->is_union || !SYM_Front_End_Entity(type) || !SYM_Var_Is_Plain(type))
    call_instead(store, IL1_Gen_Memset_Call(to.address, CONST_Int(DTYPE_SI32, 0), CONST_Int(DTYPE_SI64, bytes_of(type))),
                 store->oper->volatility());
  else if (VAR_Is_Array(type))
    IL1_Zero_Array(type, to);
  else if (VAR_Is_Record(type))
    IL1_Zero_Record(type, to);
  else
    copy_scalar(type, Side{}, to);
  IL1_Remove_Stat(store);
}

}  // namespace

void IL1_Structure_Assign() {
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    // A volatile load is an access of its own, even when nothing reads what it gives.
    if (op->is(OP_STLOAD) && !OPER_Is_Volatile(op))
      IL1_Remove_Stat_If_Unused(stat);
    else if (op->is(OP_STSTORE) && DTYPE_Is_Record(op->src1()->dtype))
      VALUE_Is_Temp(op->src1()) ? assign_record(stat) : clear_record(stat);
  }
  // Every load of a whole record goes now: its stores have been replaced by their parts or by a call.
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_STLOAD) && stat->oper->type() == TC_REC) IL1_Remove_Stat(stat);
}
