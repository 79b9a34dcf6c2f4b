// The machine as the trace scheduler sees it: register banks, functional units and constant generators, joined by
// the ports through which a unit takes its operands.
#pragma once

#include <cstdint>
#include <string>

#include "const/value.h"
#include "p3p4oc/opcode.h"
#include "util/span.h"
#include "vom/convention.h"

struct ME;
struct VN;
struct resource_request;

enum ME_type : int32_t { ME_FUNCTIONAL_UNIT, ME_REGISTER_BANK, ME_CONSTANT_GENERATOR };

// The output width limit of a path that takes a value of any width.
constexpr int NO_WIDTH_LIMIT = -1;
// The delay of a path that does not exist.
constexpr int NO_PATH = INT32_MAX;
// The cycles that a value takes to reach a bank.
constexpr int ME_WRITE_DELAY = 1;

// Makes the machine operations of a scheduled node and enters them into the schedule record.
using me_printer = void (*)(VN* vn);

struct me_port {
  int number = 0;
  int delay_class = 0;
  int path_class = 0;
  ME* owner = nullptr;
  int operand_index = 0;
  Span<ME* const> suppliers;   // what can deliver the operand
  Span<ME* const> generators;  // the constant generators to try for it, best first
};

struct ME {
  // This machine has one cluster and one scheduling class.
  static constexpr int resource_index = 0;
  static constexpr int sub_index = 0;
  static constexpr int class_index = 0;
  static constexpr int extra_latency = 0;  // from issue until the operands have been read
  static constexpr int issue_latency = 0;

  const char* name = nullptr;
  int number = 0;
  ME_type type = ME_FUNCTIONAL_UNIT;
  Span<me_port* const> ports = {};  // in the order of a node's operands; a bank has the one through which it is written
  // The ports of other elements that it can feed, in the order of their numbers: a port once for each time that it
  // names this element among its suppliers. Parallel to them: what the path books, the printer of a copy along it
  // into a bank (or null), and the widest value in bits that may take it (NO_WIDTH_LIMIT: any).
  Span<me_port* const> outputs = {};
  Span<const resource_request* const> output_resources = {};
  Span<const me_printer> output_converters = {};
  Span<const int> output_widths = {};
  Span<ME* const> result_banks = {};  // that can receive what it makes or holds, a bank once for each of its ports
  Span<const int> result_widths = {};  // the widest value in bits that each of them takes
  // Indexed by a port's delay or path class and the width column of a value (ME_Width_Column): the cycles from here
  // to the port, or NO_PATH; and null where the path is open, else the bank in which the value has to rest on its
  // way, or ME_NONE where there is no way at all.
  Span<const int> delays = {};
  Span<ME* const> paths = {};
  bool (*accepts)(const VN* vn) = nullptr;  // null: every node
  me_printer printer = nullptr;
  const resource_request* resources = nullptr;
  int latency = 0;  // from issue until the result can be read
  int width = 0;    // in bits: of a bank's registers, or of a generator's immediates

  // Register banks.
  REG_BANK bank_kind = REG_BANK_NONE;
  int bank_number = 0;
  int register_count = 0;
  int register_base = 0;  // the global index of its register 0
  int bank_order = 0;     // the size of an aligned group
  int fixed_register_limit = 0;
  // The conventions, one bit for each register.
  uint64_t parameter_registers = 0;
  uint64_t argument_registers = 0;
  uint64_t result_registers = 0;
  uint64_t volatile_registers = 0;
  uint64_t preserved_registers = 0;
  uint64_t reserved_registers = 0;
  int registers_left = 0;
  int max_register_used = -1;
  // What the register-state unit keeps of each register beside its free cycle: a claim on it (A), and whether the
  // next call takes an argument in it (B). Both point into arrays shared by all banks, so that one trace start
  // clears them at once.
  int32_t* register_state = nullptr;
  int32_t* register_state2 = nullptr;

  // Marks of searches.
  int use_stamp = 0;
  VN* holder = nullptr;
  int visit_stamp = 0;
  int heap_stamp = 0;
  VN* heap_entry = nullptr;
};

constexpr int ME_COUNT = 130;
constexpr int ME_BANK_COUNT = 3;
// A scheduling class: how many of its nodes issue in one cycle. Every element of this machine is in the one class.
struct SCH_CLASS {
  int issue_capacity;
};
inline constexpr SCH_CLASS SCH_CLASS_TABLE[] = {{1}};
constexpr int ME_CLASS_COUNT = sizeof SCH_CLASS_TABLE / sizeof SCH_CLASS_TABLE[0];

// All ME_COUNT of them, the banks first. Valid once Machine_Model_Select has run.
ME* ME_Table();

inline Span<ME> ME_Register_Banks() { return {ME_Table(), ME_BANK_COUNT}; }
inline ME* ME_Bank(REG_BANK kind) { return &ME_Table()[kind - REG_BANK_SCALAR]; }
// The element that carries the copies of a value kept in a preassigned global register: those are vector registers.
inline ME* ME_Global_Register_Element() { return ME_Bank(REG_BANK_VECTOR); }
Span<ME* const> ME_Constant_Generators();

// Two elements that are in no table: the unit of a node that needs none, and a destination not yet worked out.
// They are told apart by their addresses only.
ME* ME_Marker(int which);
inline ME* const ME_NOP = ME_Marker(0);
inline ME* const ME_NONE = ME_Marker(1);

inline bool ME_Is_Bank(const ME* me) { return me && me->type == ME_REGISTER_BANK; }
inline bool ME_Is_Constant_Generator(const ME* me) { return me && me->type == ME_CONSTANT_GENERATOR; }
inline bool ME_Accepts(const ME* me, const VN* vn) { return !me->accepts || me->accepts(vn); }

void Machine_Model_Select(int machine_type, int clusters);

// ---- Accessors, for the code that reads an element as a record of the table

inline const char* ME_Get_Name(const ME* me) { return me->name; }
inline int ME_Get_Number(const ME* me) { return me->number; }
inline ME_type ME_Get_Type(const ME* me) { return me->type; }
inline int ME_Get_Resource_Index(const ME*) { return ME::resource_index; }
inline int ME_Get_Sub_Index(const ME*) { return ME::sub_index; }
inline Span<me_port* const> ME_Get_Ports(const ME* me) { return me->ports; }
inline me_port* ME_Get_Port(const ME* me, int index) { return me->ports[index]; }
inline Span<ME* const> ME_Get_Port_Mes(const ME* me) { return me->result_banks; }
inline Span<const int> ME_Get_Port_Widths(const ME* me) { return me->result_widths; }
inline int ME_Get_Delay_Values(const ME* me, int index) { return me->delays[index]; }
inline int ME_Get_Class_Index(const ME*) { return ME::class_index; }
inline me_printer ME_Get_Printer(const ME* me) { return me->printer; }
inline int ME_Get_Extra_Latency(const ME*) { return ME::extra_latency; }
inline int ME_Get_Issue_Latency(const ME*) { return ME::issue_latency; }
inline const resource_request* ME_Get_Resource_Record(const ME* me) { return me->resources; }
inline int ME_Get_Latency(const ME* me) { return me->latency; }
inline int ME_Get_Cycle_Base(const ME*) { return 0; }  // no unit counts its latency from a later cycle
inline int ME_Get_Bank_Number(const ME* me) { return me->bank_number; }
inline int ME_Get_First_Register(const ME*) { return 0; }
inline int ME_Get_Register_Count(const ME* me) { return me->register_count; }
inline int ME_Get_Register_Bits(const ME* me) { return ME_Is_Bank(me) ? me->width : 0; }
inline int ME_Get_Width(const ME* me) { return me->width; }
inline int ME_Get_Bank_Order(const ME* me) { return me->bank_order; }
inline int ME_Get_Register_Base(const ME* me) { return me->register_base; }
inline int ME_Get_Registers_Left(const ME* me) { return me->registers_left; }
inline void ME_Set_Registers_Left(ME* me, int count) { me->registers_left = count; }
inline void ME_Add_Registers_Left(ME* me, int count) { me->registers_left += count; }
inline void ME_Sub_Registers_Left(ME* me, int count) { me->registers_left -= count; }
inline int ME_Get_Max_Register_Used(const ME* me) { return me->max_register_used; }
inline void ME_Set_Max_Register_Used(ME* me, int number) { me->max_register_used = number; }
// The register states of the bank, A and B, register by register.
inline Span<int32_t> ME_Get_Register_State(const ME* me) { return {me->register_state, size_t(me->register_count)}; }
inline int32_t ME_Get_Register_State_At(const ME* me, int number) { return me->register_state[number]; }
inline void ME_Set_Register_State(ME* me, int number, int32_t value) { me->register_state[number] = value; }
// The largest state A of `count` registers from `number` on, at least 0.
int32_t ME_Register_State_Range(const ME* me, int number, int count);
inline int32_t ME_Get_Register_State2(const ME* me, int number) { return me->register_state2[number]; }
inline void ME_Set_Register_State2(ME* me, int number, int32_t value) { me->register_state2[number] = value; }
// Every register of every bank back to state 0, A and B; `only_b` leaves A alone.
void ME_Clear_Register_States(bool only_b = false);
// Gives a bank its share of the register-state arrays; its register base must be set.
void ME_Attach_Register_States(ME* bank);
inline uint64_t ME_Get_Register_Table(const ME* me) { return me->parameter_registers; }
inline uint64_t ME_Get_Argument_Registers(const ME* me) { return me->argument_registers; }
inline bool ME_Is_Argument_Register(const ME* me, int number) { return me->argument_registers >> number & 1; }
inline uint64_t ME_Get_Result_Registers(const ME* me) { return me->result_registers; }
inline bool ME_Is_Result_Register(const ME* me, int number) { return me->result_registers >> number & 1; }
inline uint64_t ME_Get_Volatile_Registers(const ME* me) { return me->volatile_registers; }
inline bool ME_Is_Volatile_Register(const ME* me, int number) { return me->volatile_registers >> number & 1; }
inline uint64_t ME_Get_Preserved_Registers(const ME* me) { return me->preserved_registers; }
inline bool ME_Is_Preserved_Register(const ME* me, int number) { return me->preserved_registers >> number & 1; }
inline int ME_Get_Use_Stamp(const ME* me) { return me->use_stamp; }
inline void ME_Set_Use_Stamp(ME* me, int stamp) { me->use_stamp = stamp; }
inline VN* ME_Get_Holder(const ME* me) { return me->holder; }
inline void ME_Set_Holder(ME* me, VN* vn) { me->holder = vn; }
inline int ME_Get_Visit_Stamp(const ME* me) { return me->visit_stamp; }
inline void ME_Set_Visit_Stamp(ME* me, int stamp) { me->visit_stamp = stamp; }
inline int ME_Get_Bank_Dtype(const ME*) { return 0; }  // a bank holds values of any type
inline REG_BANK ME_Get_Bank_Kind(const ME* me) { return me->bank_kind; }
// The issue capacity of the element's class.
inline int ME_Class_Entry_Value(const ME* me) { return SCH_CLASS_TABLE[ME_Get_Class_Index(me)].issue_capacity; }

inline int MEPORT_Get_Number(const me_port* port) { return port->number; }
inline int MEPORT_Get_Delay_Class(const me_port* port) { return port->delay_class; }
inline int MEPORT_Get_Path_Class(const me_port* port) { return port->path_class; }
inline Span<ME* const> MEPORT_Get_Mes(const me_port* port) { return port->suppliers; }
inline ME* MEPORT_Get_Me_At(const me_port* port, int index) { return port->suppliers[index]; }
inline ME* MEPORT_Get_Me(const me_port* port) { return port->owner; }
inline Span<ME* const> MEPORT_Get_Target_Me(const me_port* port) { return port->generators; }


// The largest values of the unsigned immediates of 5, 6 and 7 bits. Set by ME_Immediate_Bounds_Init.
extern int32_t ME_ui5_bound, ME_ui6_bound, ME_ui7_bound;
void ME_Immediate_Bounds_Init();
// Whether the node's value is a temp, a constant or a load-time constant.
VALUE_TYPE VN_Get_Value_Kind(const VN* vn);
// Not a constant, and kept in a vector register.
bool VN_Value_Is_Flagged(const VN* vn);
// The value of a node that is at most 32 bits wide and a known integer.
bool VN_Small_Constant(const VN* vn, int64_t* v);

// The units that carry out an opcode, best first.
Span<ME* const> OC_Units(OPCODE opcode);
// One less than the cycles that the opcode takes; -1 for OC_NULL.
int OC_Latency(OPCODE opcode);

// The column of the delay and path tables for a value of `bits` bits: up to 32, 64, 128, 256 and 512 bits.
constexpr int ME_WIDTH_COLUMNS = 5;
int ME_Width_Column(int bits);

// Cycles from `me` to a port for a value of `bits` bits, or NO_PATH.
int ME_Port_Delay(const ME* me, const me_port* port, int bits);
// Whether it gets there without resting in a register on the way.
bool ME_Port_Path_Open(const ME* me, const me_port* port, int bits);
// The bank in which it has to rest; null when the path is open, or when there is none.
ME* ME_Port_Path_Step(const ME* me, const me_port* port, int bits);
// What the path occupies; null when there is none.
const resource_request* ME_Find_Port_Resource(const ME* me, const me_port* port, int bits);
// What a conditional branch occupies when its target is near.
const resource_request* ME_Short_Branch_Request();
// The printer of a copy from `source` into the bank `me`.
me_printer ME_Match_Port(const ME* me, const ME* source, int bits);
// The port against which the arguments of a call are measured; null for an element of fewer than three ports.
const me_port* ME_Default_Port(const ME* me);
bool ME_Port_Holds_Only_Bank(const ME* me, const me_port* port);
bool ME_Can_Reach_Register_Bank(const ME* me);
bool ME_Count_Fixed_Registers(const ME* me);

// For a debugger.
const char* ME_Type_Name(const ME* me);
std::string ME_Format(const ME* me);
std::string MEPORT_Format(const me_port* port);
std::string ME_Outputs_Format(const ME* me);
