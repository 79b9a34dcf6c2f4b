// The paths between the machine's elements, which follow from a few rules: a result takes a cycle to reach its bank,
// a copy takes one more, and a unit reads its registers and immediates at once.

#include "codegen/machine/me.h"

#include <algorithm>

#include "codegen/machine/loc.h"
#include "codegen/machine/resources.h"
#include "util/text.h"

namespace {

constexpr int WRITE_DELAY = 1;

bool lists(Span<ME* const> list, const ME* me) { return std::find(list.begin(), list.end(), me) != list.end(); }

// A mask pair counts as 128 bits.
bool bank_holds(const ME* bank, int bits) { return bits <= bank->width * bank->bank_order; }

}  // namespace

bool ME_Port_Path_Open(const ME* me, const me_port* port, int bits) {
  if (ME_Is_Bank(port->owner)) return lists(me->result_banks, port->owner) && bank_holds(port->owner, bits);
  // A temp never changes its bank, and the expansion has put it only where it may stand.
  return ME_Is_Bank(me) || lists(port->suppliers, me);
}

ME* ME_Port_Path_Step(const ME* me, const me_port* port, int bits) {
  if (ME_Port_Path_Open(me, port, bits) || ME_Is_Bank(port->owner) || me->result_banks.empty()) return nullptr;
  return me->result_banks.front();
}

int ME_Port_Delay(const ME* me, const me_port* port, int bits) {
  if (ME_Port_Path_Open(me, port, bits)) return ME_Is_Bank(port->owner) ? WRITE_DELAY : 0;
  return ME_Port_Path_Step(me, port, bits) ? WRITE_DELAY : NO_PATH;
}

// A copy into a bank is an instruction of its own. A unit's result books nothing on its way to the bank: the write
// port that the scalar units share is in their own requests, in their last cycle, and is not booked twice.
const resource_request* ME_Find_Port_Resource(const ME* me, const me_port* port, int bits) {
  static const RES_CLASS_REQ* const issue = RES_Class(RC_INSTR);
  static const resource_step copy_steps[1 + WRITE_DELAY] = {{&issue, 1}};
  static const resource_request copy = {{copy_steps, std::size(copy_steps)}};

  if (!ME_Port_Path_Open(me, port, bits)) return nullptr;
  return ME_Is_Bank(port->owner) && me->type != ME_FUNCTIONAL_UNIT ? &copy : &RES_nothing;
}

// The third input port, or the fourth of an element that has four; none for an element of fewer than three.
const me_port* ME_Default_Port(const ME* me) {
  const size_t entry = me->ports.size() == 4 ? 3 : 2;
  return entry < me->ports.size() ? me->ports[entry] : nullptr;
}

bool ME_Port_Holds_Only_Bank(const ME* me, const me_port* port) {
  auto is_rival = [&](const ME* other) { return other != me && ME_Is_Bank(me) && other->register_count == 1; };
  return lists(port->suppliers, me) && std::none_of(port->suppliers.begin(), port->suppliers.end(), is_rival);
}

bool ME_Can_Reach_Register_Bank(const ME* me) {
  return ME_Is_Bank(me) || (ME_Is_Constant_Generator(me) && lists(ME_Bank(REG_BANK_SCALAR)->ports[0]->suppliers, me));
}

// Only the scalar bank has a limit on its fixed registers, and they never reach it.
bool ME_Count_Fixed_Registers(const ME* me) { return me == ME_Bank(REG_BANK_SCALAR); }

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
  for (const ME& other : Span<const ME>(ME_Table(), ME_COUNT))
    for (const me_port* port : other.ports)
      if (lists(port->suppliers, me) || (me->type == ME_FUNCTIONAL_UNIT && lists(me->result_banks, &other)))
        text += MEPORT_Format(port);
  return text + "\nME_outputs--------------------------end\n";
}
