// Builds the machine's elements, their ports and their requests from the tables.

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <vector>

#include "codegen/asmwriter/printers.h"
#include "codegen/machine/me.h"
#include "codegen/machine/resources.h"
#include "codegen/valuenodes/classify.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "util/fatal.h"
#include "vom/operands.h"

namespace {

ME mop_desc_table[ME_COUNT];
ME markers[2] = {{"nop"}, {"none"}};

enum element_id {
#define BANK(id, ...) ME_##id,
#define UNIT(id, ...) ME_##id,
#define GENERATOR(id, ...) ME_##id,
#include "codegen/machine/elements.def"
  element_count
};
static_assert(element_count == ME_COUNT);

using element_list = std::vector<ME*>;

bool contains(const element_list& list, const ME* me) { return std::find(list.begin(), list.end(), me) != list.end(); }

element_list elements(std::initializer_list<element_id> ids) {
  element_list list;
  for (element_id id : ids) list.push_back(&mop_desc_table[id]);
  return list;
}

// ---- Which nodes an element accepts

bool is_copy(const VN* vn) { return vn->is(VN_COPY); }
bool is_operation(const VN* vn) { return !is_copy(vn); }
bool keeps_nothing(const VN* vn) { return is_operation(vn) && VN_Should_Use_Maxvl(vn); }
bool is_first_type_copy(const VN* vn) { return GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1 && is_copy(vn); }
bool is_first_type_operation(const VN* vn) { return GLOB_machine_type == GLOB_MACHINE_TYPE_CORVALE_1 && !is_copy(vn); }

bool holds_SCALAR(const VN* vn) { return !VN_Value_Is_Flagged(vn) && !VN_Value_Is_Mask(vn); }
bool holds_VECTOR(const VN* vn) { return VN_Value_Is_Flagged(vn); }
bool holds_MASK(const VN* vn) { return VN_Value_Is_Mask(vn); }

template <int bits>
bool is_no_wider(const VN* vn) {
  return VN_Value_Bits(vn) <= bits;
}

// Of any width, since the packed operation without a mask names the 128-bit zero. A constant is zero only in all its
// bits: a floating negative zero has the sign 0 but is no empty mask.
bool is_zero(const VN* vn) {
  return VN_Has_Constant_Value(vn) ? CONST_Is_All_Zero_Bits(vn->value) : CONST_Address_Offset_Sign(vn->value) == 0;
}

bool is_small_signed(const VN* vn) {
  return VOM_Immediate(vn->value, CONST_Is_Int(vn->value) ? FORM_Y : FORM_FLOAT_Y).has_value();
}

template <const int32_t& bound>
bool is_small_unsigned(const VN* vn) {
  int64_t v = 0;
  return VN_Small_Constant(vn, &v) && v >= 0 && v <= bound;
}

bool is_mask_immediate(const VN* vn) { return is_no_wider<64>(vn) && VOM_Immediate(vn->value, FORM_Z); }

// The integer of a constant, or of a load-time constant whose value is known, as 64 bits.
bool known_integer(const VN* vn, int64_t* v) {
  if (CONST_Is_Int(vn->value)) return *v = CONST_Int_Value(vn->value), true;
  const LTCONST* ltconst = VALUE_As_Ltconst(vn->value);
  if (!ltconst || !ltconst->value_resolved) return false;
  return *v = ltconst->value, true;
}

// Bit 63 clear: the upper word, taken as a signed 32-bit number, has no bit outside 0x7fffffff.
bool fits_63_bits(const VN* vn) {
  if (is_no_wider<32>(vn)) return true;
  int64_t v = 0;
  if (!is_no_wider<64>(vn) || !known_integer(vn, &v)) return false;
  return (int32_t(uint64_t(v) >> 32) & ~int32_t(0x7fffffff)) == 0;
}

// ---- The model. Elements point into these, so nothing in them may move.

struct output_lists {
  std::vector<me_port*> ports;
  std::vector<const resource_request*> resources;
  std::vector<me_printer> converters;
  std::vector<int> widths;
};

struct machine_model {
  std::deque<element_list> lists;
  std::deque<me_port> ports;
  std::vector<me_port*> ports_of[ME_COUNT];
  std::vector<const resource_request*> steps_of[ME_COUNT];
  resource_request requests[ME_COUNT];
  element_list units_of[OPCODE_COUNT];
  // The latency of each opcode's last unit, -1 for none: the path lengths of every trace ask for it node by node.
  int latency_of[OPCODE_COUNT];
  element_list generators;
  // The widest type of the operations that each unit runs, or UNTYPED.
  int widest_type_of[ME_COUNT];
  std::deque<std::vector<int>> widths;
  std::vector<int> delays_of[ME_COUNT], marker_delays[2];
  std::vector<ME*> paths_of[ME_COUNT], marker_paths[2];
  output_lists outputs_of[ME_COUNT];
} model;

Span<ME* const> keep(element_list list) { return model.lists.emplace_back(std::move(list)); }

// The generators whose constants can be loaded into a register, the cheapest first.
element_list loaders() { return elements({ME_si7, ME_n32_loader, ME_gc64, ME_n64, ME_n128}); }

element_list suppliers_of(char letter) {
  switch (letter) {
    case 'S': return elements({ME_s});
    case 'Y': return elements({ME_s, ME_si7});
    case 'Z': return elements({ME_s, ME_gc64});
    case 'N': return elements({ME_s, ME_ui7});
    case 'L': return elements({ME_s, ME_ui7, ME_n32, ME_n64});
    case 'B': return elements({ME_s, ME_auto_size});
    case 'W': return elements({ME_s, ME_n64, ME_n128});
    case 'D': return elements({ME_n32, ME_n64});
    case 'V': return elements({ME_v});
    case 'y': return elements({ME_s, ME_v, ME_si7});
    case 'z': return elements({ME_s, ME_v, ME_gc64});
    case 'n': return elements({ME_s, ME_v, ME_ui7});
    case 'M': return elements({ME_vm, ME_zero});
    case '*': return elements({ME_s, ME_v, ME_vm, ME_n64, ME_n128});
    default: internal_error("Unknown kind of port.");
  }
}

// The port's own generators come first, and of the loaders SI7# when the port takes it; the others load a constant
// into a register on the way. The address of a slot comes only with a spill or a restore.
element_list preferred_generators(const element_list& suppliers) {
  auto takes = [&](element_id id) { return contains(suppliers, &mop_desc_table[id]); };
  const element_list loading = loaders();
  element_list generators;
  for (ME* supplier : suppliers)
    if (ME_Is_Constant_Generator(supplier) && !contains(loading, supplier) && supplier->number != ME_auto_size)
      generators.push_back(supplier);
  const element_list order = takes(ME_si7) ? elements({ME_si7, ME_n32_loader, ME_gc64, ME_n64})
                                           : elements({ME_n32_loader, ME_gc64, ME_si7, ME_n64});
  generators.insert(generators.end(), order.begin(), order.end());
  if (takes(ME_n128)) generators.push_back(&mop_desc_table[ME_n128]);
  return generators;
}

void add_port(ME& owner, const element_list& suppliers) {
  std::vector<me_port*>& ports = model.ports_of[owner.number];
  const int number = model.ports.size();
  ports.push_back(&model.ports.emplace_back(
      me_port{number, number, number, &owner, int(ports.size()), keep(suppliers), keep(preferred_generators(suppliers))}));
  owner.ports = ports;
}

// How a unit uses the resources. Empty cycles are not written, so the order of the text is the order of issue:
// whatever is written in a cycle books the one instruction of that cycle.
enum class use { scalar, vector, spill, branch, call, exclusive };

void set_request(ME& unit, use kind) {
  static const RES_CLASS_REQ* const issue[] = {RES_Class(RC_INSTR), RES_Class(RC_DECODER), RES_Class(RC_TYPE3_1)};
  static const RES_CLASS_REQ* const write[] = {RES_Class(RC_SWR12)};
  static const resource_request issue_step = RES_One_Cycle(issue, std::size(issue));
  static const resource_request write_step = RES_One_Cycle(write, std::size(write));

  // There are no delay slots, so a branch is over at once, in one cycle. A result takes one more cycle to reach its
  // bank.
  if (kind == use::branch) {
    unit.resources = &issue_step;
    return;
  }
  std::vector<const resource_request*>& steps = model.steps_of[unit.number];
  steps.assign(unit.latency + 2, &RES_nothing);
  steps.front() = &issue_step;
  if (kind == use::scalar) steps.back() = &write_step;
  if (kind == use::spill) steps[1] = &issue_step;
  if (kind == use::call || kind == use::exclusive) std::fill(steps.begin(), steps.end(), &issue_step);
  model.requests[unit.number] = RES_Sequence(steps.data(), steps.size());
  unit.resources = &model.requests[unit.number];
}

ME& define(element_id id, const char* name, ME_type type, bool (*accepts)(const VN*)) {
  ME& me = mop_desc_table[id] = {name, id, type};
  me.accepts = accepts;
  me.resources = &RES_nothing;
  return me;
}

// Only the scalar bank keeps registers of its own for the frame and the thread.
constexpr int SCALAR_FIXED_REGISTER_LIMIT = 20;

// A scalar register pair takes a 128-bit value, as a second result port of the scalar bank.
void define_bank(ME& bank, REG_BANK kind, int bits, int order) {
  bank.printer = ASM_Print_Register_Bank_Copy;
  bank.result_banks = keep(kind == REG_BANK_SCALAR ? element_list{&bank, &bank} : element_list{&bank});
  bank.fixed_register_limit = kind == REG_BANK_SCALAR ? SCALAR_FIXED_REGISTER_LIMIT : 0;
  bank.width = bits;
  bank.bank_kind = kind;
  bank.bank_number = bank.number;
  bank.register_count = bank.registers_left = VOM_Bank_Size(kind);
  bank.register_base = LOC_Make_Register(kind, 0).index();
  bank.bank_order = order;
  ME_Attach_Register_States(&bank);
}

// A constant zero that is copied into a mask stands for all lanes.
void define_generator(ME& generator, int bits) {
  generator.width = bits;
  generator.result_banks = keep(elements({ME_s, ME_vm}));
}

void define_unit(ME& unit, int latency, use kind, me_printer printer, std::string_view ports) {
  unit.latency = latency;
  unit.printer = printer;
  set_request(unit, kind);
  for (char letter : ports) add_port(unit, suppliers_of(letter));
}

constexpr uint64_t registers(int first, int end) {
  return (end < 64 ? uint64_t(1) << end : 0) - (uint64_t(1) << first);
}

void set_conventions() {
  constexpr int VECTOR_ARGUMENTS = 4, VECTOR_RESULTS = 2;
  ME &s = mop_desc_table[ME_s], &v = mop_desc_table[ME_v], &vm = mop_desc_table[ME_vm];
  s.parameter_registers = s.argument_registers = registers(0, ARGUMENT_REGISTERS);
  s.result_registers = s.volatile_registers = registers(0, ARGUMENT_REGISTERS);
  s.preserved_registers = registers(REG_SL, REG_FP + 1) | registers(REG_SP, REG_SP + 1) |
                          registers(REG_SECOND_SCRATCH, VOM_Preserved_End());
  s.reserved_registers = registers(REG_TP, REG_PLT + 1);
  v.parameter_registers = v.argument_registers = registers(0, VECTOR_ARGUMENTS);
  v.result_registers = v.volatile_registers = registers(0, VECTOR_RESULTS);
  vm.reserved_registers = registers(REG_ALL_LANES, REG_ALL_LANES + 1);
}

element_id result_bank_of(operation_word word) {
  if (word.is(OP_LVS, OP_SVM, OP_SVL, OP_SMVL, OP_MPOPCNT, OP_MLDZ, OP_MTONE)) return ME_s;
  const uint32_t flags = OPER_property_flags(word.group());
  if (word.is(OP_LVM) || flags & OPER_PROP_MASK) return ME_vm;
  return flags & OPER_PROP_VECTOR ? ME_v : ME_s;
}

// A unit that runs an operation without a type may make a value of any width.
constexpr int UNTYPED = -1;

// The widest of the types that the word names, or 0 for a word without one.
int widest_type(operation_word word) {
  int widest = 0;
  for (modifier_id field : {MOD_type, MOD_second_type, MOD_result_type})
    if (word.has(field)) widest = std::max(widest, TC_Width(operand_type_code(word.field(field))));
  return widest;
}

void add_unit(OPCODE opcode, element_id id) {
  const bool has_twin = mop_desc_table[id + 1].accepts == keeps_nothing;
  for (int number = id + has_twin; number >= id; number--) {
    ME& unit = mop_desc_table[number];
    model.units_of[opcode].push_back(&unit);
    int& widest = model.widest_type_of[number];
    const int type_bits = widest_type(OC_Word(opcode));
    widest = widest == UNTYPED || !type_bits ? UNTYPED : std::max(widest, type_bits);
    if (unit.result_banks.empty()) unit.result_banks = keep(elements({result_bank_of(OC_Word(opcode))}));
  }
}

void assign_units(OPCODE opcode) {
  const operation_word word = OC_Word(opcode);
  const operand_type_code type = word.has(MOD_type) ? word.type() : word.second_type();
  const bool is_signed = TC_Is_Signed(type), is_pair = type == TC_F128;
  const bool is_short = type == TC_SI32 || type == TC_I32 || type == TC_F32;
#define RUNS(unit, test, ...) \
  if (word.is(__VA_ARGS__) && (test)) add_unit(opcode, ME_##unit);
#include "codegen/machine/unit_groups.def"
}


// A scalar unit whose operations are all of 64 bits or fewer makes no register pair. A bank takes what its registers
// hold: a pair of scalar registers, or one vector or mask register.
void set_result_widths(ME& me) {
  std::vector<int>& widths = model.widths.emplace_back();
  for (int i = 0; i < int(me.result_banks.size()); i++) {
    const ME* bank = me.result_banks[i];
    const int holds = bank->bank_kind == REG_BANK_SCALAR ? 2 * bank->width : bank->width;
    const int widest = model.widest_type_of[me.number];
    if (ME_Is_Bank(&me) && bank->bank_kind == REG_BANK_SCALAR)
      widths.push_back(i == 0 ? bank->width : holds);
    else if (me.type == ME_FUNCTIONAL_UNIT && bank->bank_kind == REG_BANK_SCALAR && widest != UNTYPED &&
             widest <= bank->width)
      widths.push_back(bank->width);
    else
      widths.push_back(holds);
  }
  me.result_widths = widths;
}

// The vector units that write memory, the vector length or nothing at all leave no value in a register, and the
// spill of a mask only passes through a scalar one on its way to memory.
bool leaves_no_register_value(const ME& me) {
  return contains(elements({ME_vob, ME_v_vst, ME_v_var_spill9, ME_v_vsc, ME_v_lvl, ME_v_pfchv, ME_v_vmr_spill}), &me);
}

// What can write a bank: itself, the units whose results it receives and, into scalar registers, the generators of
// up to 64 bits that load a register, the mask immediate once for each of its two loading forms. A 128-bit constant
// is taken only by the ports that name N128#.
void list_bank_suppliers(ME& bank) {
  element_list suppliers;
  for (ME& me : mop_desc_table)
    if (!ME_Is_Constant_Generator(&me) && !leaves_no_register_value(me))
      for (const ME* receiver : me.result_banks)
        if (receiver == &bank) suppliers.push_back(&me);
  if (bank.bank_kind == REG_BANK_SCALAR)
    for (ME* loader : elements({ME_si7, ME_n32_loader, ME_gc64, ME_gc64, ME_n64})) suppliers.push_back(loader);
  bank.ports[0]->suppliers = keep(suppliers);
}

// A result takes a cycle to reach its bank, and a unit reads its registers and immediates at once. A unit's result
// reaches another unit by way of its first bank.
void build_paths(ME& me, std::vector<int>& delays, std::vector<ME*>& paths) {
  constexpr int column_bits[ME_WIDTH_COLUMNS] = {32, 64, 128, 256, 512};
  delays.assign(model.ports.size() * ME_WIDTH_COLUMNS, NO_PATH);
  paths.assign(delays.size(), ME_NONE);
  for (const me_port& port : model.ports) {
    for (int column = 0; column < ME_WIDTH_COLUMNS; column++) {
      const int index = port.delay_class * ME_WIDTH_COLUMNS + column;
      const int path = port.path_class * ME_WIDTH_COLUMNS + column;
      bool is_open = false;
      if (ME_Is_Bank(port.owner)) {
        for (int i = 0; i < int(me.result_banks.size()); i++)
          is_open |= me.result_banks[i] == port.owner && me.result_widths[i] >= column_bits[column];
      } else {
        // A temp never changes its bank, and the expansion has put it only where it may stand.
        is_open = ME_Is_Bank(&me) || contains(element_list(port.suppliers.begin(), port.suppliers.end()), &me);
      }
      if (is_open) {
        delays[index] = ME_Is_Bank(port.owner) ? ME_WRITE_DELAY : 0;
        paths[path] = nullptr;
      } else if (!ME_Is_Bank(port.owner) && !me.result_banks.empty()) {
        delays[index] = ME_WRITE_DELAY;
        paths[path] = me.result_banks.front();
      }
    }
  }
  me.delays = delays;
  me.paths = paths;
}

// The copy printers of the elements that feed a register bank, in the order of each element's outputs into it: a
// copy takes the first whose width limit its value meets.
struct copy_printer_row {
  element_id source, bank;
  int width_limit;
  me_printer printer;
};
const copy_printer_row copy_printer_table[] = {
    {ME_s, ME_s, 64, ASM_Print_Scalar_Copy},
    {ME_s, ME_s, 128, ASM_Print_Scalar_Pair_Copy},
    {ME_v, ME_v, 64, ASM_Print_Vector_Copy},
    {ME_vm, ME_vm, 256, ASM_Print_Mask_Copy},
    {ME_si7, ME_s, 64, ASM_Print_Load_Small_Immediate},
    {ME_n32_loader, ME_s, 32, ASM_Print_Load_Address},
    {ME_gc64, ME_s, 64, ASM_Print_Load_Mask_Immediate},
    {ME_gc64, ME_s, 64, ASM_Print_Load_Mask_Immediate},
    {ME_n64, ME_s, 64, ASM_Print_Load_Immediate},
};

// The k-th row from `source` into `bank`, or null.
const copy_printer_row* copy_printer(const ME& source, const ME& bank, int k) {
  for (const copy_printer_row& row : copy_printer_table)
    if (row.source == source.number && row.bank == bank.number && k-- == 0) return &row;
  return nullptr;
}

// The width that the k-th of a unit's result ports into `bank` takes.
int result_width(const ME& unit, const ME& bank, int k) {
  int width = NO_WIDTH_LIMIT;
  for (int i = 0; i < int(unit.result_banks.size()); i++)
    if (unit.result_banks[i] == &bank && (width = unit.result_widths[i], k-- == 0)) break;
  return width;
}

// A copy into a bank is an instruction of its own. A unit's result books nothing on its way to the bank: the write
// port that the scalar units share is in their own requests, in their last cycle, and is not booked twice.
const resource_request* copy_request() {
  static const RES_CLASS_REQ* const issue = RES_Class(RC_INSTR);
  static const resource_request issue_step = RES_One_Cycle(&issue, 1);
  static const auto steps = [] {
    std::array<const resource_request*, 1 + ME_WRITE_DELAY> all;
    all.fill(&RES_nothing);
    all.front() = &issue_step;
    return all;
  }();
  static const resource_request copy = RES_Sequence(steps.data(), steps.size());
  return &copy;
}

// Each listing of an element among a port's suppliers is one output of that element.
void list_outputs() {
  output_lists* const outputs = model.outputs_of;
  for (me_port& port : model.ports) {
    const ME& owner = *port.owner;
    for (int i = 0; i < int(port.suppliers.size()); i++) {
      ME& supplier = *port.suppliers[i];
      const int k = std::count(port.suppliers.begin(), port.suppliers.begin() + i, &supplier);
      output_lists& out = outputs[supplier.number];
      out.ports.push_back(&port);
      const copy_printer_row* row = nullptr;
      int width = NO_WIDTH_LIMIT;
      if (ME_Is_Bank(&owner) && supplier.type == ME_FUNCTIONAL_UNIT) {
        width = result_width(supplier, owner, k);
      } else if (ME_Is_Bank(&owner)) {
        row = copy_printer(supplier, owner, k);
        width = row ? row->width_limit : NO_WIDTH_LIMIT;
      }
      out.resources.push_back(ME_Is_Bank(&owner) && supplier.type != ME_FUNCTIONAL_UNIT ? copy_request()
                                                                                        : &RES_nothing);
      out.converters.push_back(row ? row->printer : nullptr);
      out.widths.push_back(width);
    }
  }
  for (ME& me : mop_desc_table) {
    const output_lists& out = outputs[me.number];
    me.outputs = out.ports;
    me.output_resources = out.resources;
    me.output_converters = out.converters;
    me.output_widths = out.widths;
  }
}

void build_model() {
#define BANK(id, name, kind, bits, order) \
  define_bank(define(ME_##id, name, ME_REGISTER_BANK, holds_##kind), REG_BANK_##kind, bits, order);
#define GENERATOR(id, name, bits, accepts) \
  define_generator(define(ME_##id, name, ME_CONSTANT_GENERATOR, accepts), bits);
#include "codegen/machine/elements.def"
  model.generators = elements(
      {ME_i63, ME_auto_size, ME_zero, ME_si7, ME_ui7, ME_ui6, ME_ui5, ME_n32, ME_n32_loader, ME_gc64, ME_n64, ME_n128});
  add_port(mop_desc_table[ME_s], elements({ME_s, ME_si7, ME_n32_loader, ME_gc64, ME_n64}));
  add_port(mop_desc_table[ME_v], elements({ME_v}));
  add_port(mop_desc_table[ME_vm], elements({ME_vm}));

#define UNIT(id, name, latency, kind, accepts, printer, ports) \
  define_unit(define(ME_##id, name, ME_FUNCTIONAL_UNIT, accepts), latency, use::kind, ASM_Print_##printer, ports);
#include "codegen/machine/elements.def"
  for (int opcode = OC_NULL + 1; opcode < OPCODE_COUNT; opcode++) assign_units(OPCODE(opcode));
  for (ME& me : mop_desc_table) set_result_widths(me);
  for (ME& bank : ME_Register_Banks()) list_bank_suppliers(bank);
  list_outputs();
  for (ME& me : mop_desc_table) build_paths(me, model.delays_of[me.number], model.paths_of[me.number]);
  for (int i = 0; i < 2; i++) build_paths(markers[i], model.marker_delays[i], model.marker_paths[i]);
  for (int opcode = OC_NULL; opcode < OPCODE_COUNT; opcode++) {
    const element_list& units = model.units_of[opcode];
    model.latency_of[opcode] = units.empty() ? -1 : units.back()->latency;
  }
}

}  // namespace

// Valid before the initialisation too, for the tools that build the model alone.
int32_t ME_ui5_bound = 31, ME_ui6_bound = 63, ME_ui7_bound = 127;

void ME_Immediate_Bounds_Init() {
  ME_ui5_bound = 31;
  ME_ui6_bound = 63;
  ME_ui7_bound = 127;
}

VALUE_TYPE VN_Get_Value_Kind(const VN* vn) { return vn->value->VALUE_type; }

bool VN_Value_Is_Flagged(const VN* vn) { return VN_Get_Value_Kind(vn) != VALUE_CONST && VN_Value_Is_Vector_Temp(vn); }

bool VN_Small_Constant(const VN* vn, int64_t* v) { return is_no_wider<32>(vn) && known_integer(vn, v); }

ME* ME_Table() { return mop_desc_table; }

ME* ME_Marker(int which) { return &markers[which]; }

// There is one description; later types of machine run its code too.
void Machine_Model_Select(int /*machine_type*/, int clusters) {
  if (clusters != 1) restriction_exit("There is no machine with that number of clusters.");
  if (model.ports.empty()) build_model();
  set_conventions();
}

Span<ME* const> ME_Constant_Generators() { return model.generators; }
Span<ME* const> OC_Units(OPCODE opcode) { return model.units_of[opcode]; }
int OC_Latency(OPCODE opcode) { return model.latency_of[opcode]; }

const resource_request* ME_Short_Branch_Request() { return mop_desc_table[ME_ibranch_64].resources; }

// A constant that no output takes, as one of 128 bits, goes through the loader of every constant into its registers.
me_printer ME_Match_Port(const ME* me, const ME* source, int bits) {
  require(ME_Port_Path_Open(source, me->ports[0], bits), "A copy has no way into its register.");
  for (int i = 0; i < int(source->outputs.size()); i++)
    if (source->outputs[i] == me->ports[0] && source->output_widths[i] >= bits && source->output_converters[i])
      return source->output_converters[i];
  require(ME_Is_Constant_Generator(source), "No copy printer takes the value into its register.");
  return ASM_Print_Load_Immediate;
}
