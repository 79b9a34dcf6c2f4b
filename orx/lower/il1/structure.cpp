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

bool is_leaf(const VAR* var) { return VAR_Is_Scalar(var) || var->is_complex; }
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

// The elements of an array, the last dimension fastest.
class ElementCursor {
 public:
  explicit ElementCursor(const VAR* array) : dimensions_(array->dinfo, array->dinfo_count) {
    strides_.resize(dimensions_.size());
    int64_t stride = array->esize;
    for (int i = dimensions_.size() - 1; i >= 0; --i) {
      const auto [low, high] = dimensions_[i];
      strides_[i] = CONST_Int(DTYPE_SI64, stride);
      stride *= CONST_Is_Int(high) ? std::max<int64_t>(CONST_Int_Value(high) - CONST_Int_Value(low) + 1, 0) : 0;
    }
    for (const dimension& bounds : dimensions_) lowers_.push_back(bounds.lbound);
    indexes_ = lowers_;
    done_ = stride == 0;
  }

  bool done() const { return done_; }

  void advance() {
    for (int i = dimensions_.size() - 1; i >= 0; --i) {
      const int64_t next = CONST_Int_Value(indexes_[i]) + 1;
      const bool wraps = next > CONST_Int_Value(dimensions_[i].ubound);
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

void copy_object(VAR* type, Side from, Side to);

void IL1_Copy_Record(const VAR* record, Side from, Side to) {
  for (VAR* member : VAR_Members(record)) {
    const Side source = from.member(member);
    copy_object(SYM_Type_Record(member), source, to.member(member));
  }
}

void IL1_Copy_Array(const VAR* array, Side from, Side to) {
  VAR* type = SYM_Hook_Type_Of(FEHOOK_Underlying_Array_Element_Type(SYM_Front_End_Entity(array)));
  for (ElementCursor element(array); !element.done(); element.advance()) {
    if (is_leaf(type)) {
      copy_scalar(type, from, to, &element);
    } else {
      const Side source = element.address(from, type);
      IL1_Copy_Record(type, source, element.address(to, type));
    }
  }
}

void copy_object(VAR* type, Side from, Side to) {
  if (VAR_Is_Array(type))
    IL1_Copy_Array(type, from, to);
  else if (is_leaf(type))
    copy_scalar(type, from, to);
  else
    IL1_Copy_Record(type, from, to);
}

// A clearing is a copy without a source: every scalar of the destination gets its zero.
void IL1_Zero_Record(const VAR* record, Side to) { IL1_Copy_Record(record, Side{}, to); }
void IL1_Zero_Array(const VAR* array, Side to) { IL1_Copy_Array(array, Side{}, to); }

bool is_small(const VAR* type) { return type->size < uint64_t(P1OPT_memcpy_structure); }
bool is_regular(const VAR* type) { return !type->is_union && SYM_Front_End_Entity(type) && SYM_Var_Is_Plain(type); }

void call_instead(STAT* store, OPER* call, volatility_kind volatility) {
  call->set_volatility(volatility);
  IL1_Emit_Before(store, call);
}

void assign_record(STAT* store) {
  STAT* load = TEMP_Single_Def(store->oper->src1());
  require(load && load->oper->is(OP_STLOAD), "A stored record does not come from one load.");
  const Side from{load, load->oper->base()}, to{store, store->oper->base()};
  VAR *from_type = load->oper->var(), *type = store->oper->var();

  if (is_small(type) && is_regular(type) && is_regular(from_type) &&
      FEHOOK_Identical_Types_Ignoring_Qualifiers(SYM_Front_End_Entity(from_type), SYM_Front_End_Entity(type)))
    copy_object(type, from, to);
  else
    call_instead(store, IL1_Gen_Memcpy_Call(to.address, from.address, CONST_Int(DTYPE_SI64, type->size)),
                 std::max(load->oper->volatility(), store->oper->volatility()));
  IL1_Remove_Stat(store);
}

void clear_record(STAT* store) {
  const Side to{store, store->oper->base()};
  VAR* type = store->oper->var();
  if (is_small(type) && is_regular(type)) {
    if (VAR_Is_Array(type))
      IL1_Zero_Array(type, to);
    else if (!is_leaf(type))
      IL1_Zero_Record(type, to);
    else
      copy_object(type, Side{}, to);
  } else
    call_instead(store, IL1_Gen_Memset_Call(to.address, CONST_Int(DTYPE_SI32, 0), CONST_Int(DTYPE_SI64, type->size)),
                 store->oper->volatility());
  IL1_Remove_Stat(store);
}

}  // namespace

void IL1_Structure_Assign() {
  // The loads of whole records that the walk leaves go once it is done, in the order that it met them: a second walk
  // would look at every statement again to find these few.
  std::vector<STAT*> record_loads;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (op->is(OP_STLOAD)) {
      const bool whole_record = op->type() == TC_REC;
      if ((OPER_Is_Volatile(op) || !IL1_Remove_Stat_If_Unused(stat)) && whole_record) record_loads.push_back(stat);
    } else if (op->is(OP_STSTORE) && DTYPE_Is_Record(op->src1()->dtype)) {
      VALUE_Is_Temp(op->src1()) ? assign_record(stat) : clear_record(stat);
    }
  }
  for (STAT* load : record_loads) IL1_Remove_Stat(load);
}
