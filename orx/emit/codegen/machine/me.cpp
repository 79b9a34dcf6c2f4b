// The queries over the machine's elements, and their text for a debugger.

#include "codegen/machine/me.h"

#include <algorithm>
#include <array>

#include "codegen/machine/loc.h"
#include "codegen/machine/resources.h"
#include "symtab/routine_state.h"
#include "util/text.h"

namespace {

constexpr int WIDEST_VALUE = 512;

// The column for each width from 0 to 512 bits, worked out once at start-up: 32 gives 0, 33 gives
// 1, 128 gives 2, 256 gives 3 and 257 gives 4. The extra element makes 512 itself a valid index.
const std::array<int8_t, WIDEST_VALUE + 1> width_columns = [] {
  std::array<int8_t, WIDEST_VALUE + 1> columns{};
  for (int bits = 0; bits <= WIDEST_VALUE; bits++) columns[bits] = bits <= 32 ? 0 : bits <= 64 ? 1 : bits <= 128 ? 2 : bits <= 256 ? 3 : 4;
  return columns;
}();

// The register states A and B of all banks, end to end in the banks' global numbering.
int32_t register_states[2][LOC_REGISTER_COUNT];

// The delays and paths of an element are flat tables with a row for each class and
// ME_WIDTH_COLUMNS entries to a row. A port has separate classes for the two, so their indexes are
// not interchangeable.
int delay_index(const me_port* port, int bits) { return port->delay_class * ME_WIDTH_COLUMNS + ME_Width_Column(bits); }
int path_index(const me_port* port, int bits) { return port->path_class * ME_WIDTH_COLUMNS + ME_Width_Column(bits); }

}  // namespace

// Points the bank at its own stretch of the shared arrays. This has to come before any read
// through the bank's pointers, and register_base must follow the global numbering of LOC, or banks
// would overwrite each other's states.
void ME_Attach_Register_States(ME* bank) {
  bank->register_state = &register_states[0][bank->register_base];
  bank->register_state2 = &register_states[1][bank->register_base];
}

// Clears the states of all banks at once, since they share the arrays. State B goes in either
// case, state A only when only_b is false.
void ME_Clear_Register_States(bool only_b) {
  std::fill(std::begin(register_states[1]), std::end(register_states[1]), 0);
  if (!only_b) std::fill(std::begin(register_states[0]), std::end(register_states[0]), 0);
}

// The largest state A among `count` registers from `number` on: states 4, 9 and 7 give 9. The
// range is not checked, and running past the bank's end would read the next bank's states. A count
// of 0 gives 0.
int32_t ME_Register_State_Range(const ME* me, int number, int count) {
  if (count == 1) return me->register_state[number];
  if (count == 2) return std::max(me->register_state[number], me->register_state[number + 1]);
  int32_t largest = 0;
  for (int k = 0; k < count; k++) largest = std::max(largest, me->register_state[number + k]);
  return largest;
}

// A value wider than any register reaches no bank at all, like one of the widest column.
int ME_Width_Column(int bits) { return width_columns[std::clamp(bits, 0, WIDEST_VALUE)]; }

// A null entry in the table means open; ME_NONE and a real element both mean that it is not.
bool ME_Port_Path_Open(const ME* me, const me_port* port, int bits) { return !me->paths[path_index(port, bits)]; }

// Null comes back both for an open path and for ME_NONE, so a caller has to ask ME_Port_Path_Open
// to tell them apart.
ME* ME_Port_Path_Step(const ME* me, const me_port* port, int bits) {
  ME* step = me->paths[path_index(port, bits)];
  return step == ME_NONE ? nullptr : step;
}

int ME_Port_Delay(const ME* me, const me_port* port, int bits) { return me->delays[delay_index(port, bits)]; }

const resource_request* ME_Find_Port_Resource(const ME* me, const me_port* port, int bits) {
  // A port can be listed more than once with different widths, and the first entry wide enough
  // wins. If it is listed with 64 and then 256, a value of 128 bits takes the second. The three
  // output arrays run in parallel.
  for (int i = 0; i < int(me->outputs.size()); i++)
    if (me->outputs[i] == port && (me->output_widths[i] == NO_WIDTH_LIMIT || me->output_widths[i] >= bits))
      return me->output_resources[i];
  return nullptr;
}

// The third input port, or the fourth of an element that has four; none for an element of fewer than three.
const me_port* ME_Default_Port(const ME* me) {
  const int entry = me->ports.size() == 4 ? 3 : 2;
  return entry < me->ports.size() ? me->ports[entry] : nullptr;
}

// The order of the suppliers decides. Banks without registers are passed over, even `me` itself;
// if `me` is a bank, another bank of exactly one register ahead of it gives false. Reaching `me`
// gives true at once, so later suppliers are not looked at, and true does not mean that it is the
// sole supplier.
bool ME_Port_Holds_Only_Bank(const ME* me, const me_port* port) {
  for (const ME* supplier : port->suppliers) {
    if (ME_Is_Bank(supplier) && supplier->register_count == 0) continue;
    if (ME_Is_Bank(me) && supplier != me && ME_Is_Bank(supplier) && supplier->register_count == 1) return false;
    if (supplier == me) return true;
  }
  return false;
}

bool ME_Can_Reach_Register_Bank(const ME* me) {
  if (ME_Is_Bank(me)) return true;
  if (!ME_Is_Constant_Generator(me)) return false;
  // A constant generator counts only if some result is at least as wide as the element itself and
  // leads to a bank that has registers.
  for (int i = 0; i < int(me->result_banks.size()); i++)
    if (me->result_widths[i] >= me->width && me->result_banks[i]->register_count > 0) return true;
  return false;
}

// The fixed scalar registers lie in the scalar bank only.
bool ME_Count_Fixed_Registers(const ME* me) {
  if (!ME_Is_Bank(me)) return false;
  // Seven is the length of the list in LOC_Is_Fixed_Scalar_Register, and the eighth is the global
  // frame pointer that it adds for a realigned frame; the two must change together. With a limit
  // of 8 the answer is true for an ordinary frame (7 < 8) and false for a realigned one.
  const int fixed = me->bank_kind != REG_BANK_SCALAR ? 0 : routine_realigns_frame() ? 8 : 7;
  return fixed < me->fixed_register_limit;
}

const char* ME_Type_Name(const ME* me) {
  switch (me->type) {
    case ME_FUNCTIONAL_UNIT: return "functional_unit";
    case ME_REGISTER_BANK: return "reginster_bank";
    case ME_CONSTANT_GENERATOR: return "constant_generator";
  }
  return "unknown";
}

std::string ME_Format(const ME* me) {
  const std::string start = "ME-------------------------start\n";
  if (!me) return start + "me is null\n";
  // A bank's number follows its name directly, while another element's goes on a line of its own.
  return start + format_text("name :%s%s%d\nregbank_type: %s\ninputs :\noutpus :\nME---------------------------end\n",
                             me->name, ME_Is_Bank(me) ? "" : "\nnumber: ", me->number, ME_Type_Name(me));
}

std::string MEPORT_Format(const me_port* port) {
  return format_text(
      "\nme_port ==============================start\n\nnumber: %d\ndelay_class: %d\npath_class: %d\nme:\n%s"
      "\noperand_index: %d\nme_port ===============================end\n",
      port->number, port->delay_class, port->path_class, ME_Format(port->owner).c_str(), port->operand_index);
}

std::string ME_Outputs_Format(const ME* me) {
  std::string text = "ME_outputs------------------------start\n";
  for (const me_port* port : me->outputs) text += MEPORT_Format(port);
  return text + "\nME_outputs--------------------------end\n";
}
