/*
 * Converts between operation words and opcode numbers, treating a number as the base of its group
 * plus an index in mixed radix with one digit for each field. OC_Init_Bases must run first, since
 * it fills the bases that both directions read and check. Going back, a binary search over the
 * bases finds the group, and the digits are then taken off in the order in which OC_Number added
 * them. The assertions pin chosen numbers when the program is compiled, so a moved table entry
 * stops the build.
 */
#include "p3p4oc/opcode.h"

#include <algorithm>

#include "util/fatal.h"
#include "util/text.h"

// These numbers appear in dumps and listings: a change to the tables that moves them must be seen.
constexpr size_t kOpcodeDescriptors = 164;
// Counts OC_NULL too, so the last opcode is 2496.
constexpr int kOpcodes = 2497;
static_assert(opcode_group_layout.size() == kOpcodeDescriptors && OPCODE_COUNT == kOpcodes);
static_assert(OC(ADD_SI8) == 1 && OC(ADD_I64) == 8 && OC(ASM) == 11 && OC(BANDOR_OR_NN) == 13 && OC(EASM) == 102);
static_assert(OC(CMOV_EQ_I8) == 56 && OC(FCNV_F64_F32) == 158 && OC(BSWP_SI32) == 758 && OC(BSWP_I64) == 761);
static_assert(OC(LD2_ND_SI32) == 733 && OC(LD2_DISM_SI32) == 734 && OC(LD2_ND_I64) == 743 && OC(LD2_ND_P64) == 745);
static_assert(OC(LD2_ND_F128) == 753 && OC(ST2_I64) == 846 && OC(ST2_P64) == 847 && OC(ST2_F128) == 851);
static_assert(OC(LEA) == 765 && OC(LI_S) == 766 && OC(LVL) == 865 && OC(VBOR) == 922);
static_assert(OC(MAND) == 1506 && OC(SVM) == 1515 && OC(VLD_C_I64) == 1531 && OC(VST_C_NT_I64) == 1599);
static_assert(OC(PVFM_PN_LENAN_F32) == 2493 && OC(MCOMB) == 2494 && OC(MGETLO) == 2496);

std::array<opcode_group_descriptor, opcode_group_layout.size()> opcode_descriptor_table = opcode_group_layout;

namespace {

// Not 0, which is the position of the first group; the map below is filled with this before the
// real positions go in.
constexpr int NO_DESCRIPTOR = -1;

// The position in the descriptor table of each group's descriptor.
constexpr auto descriptor_of_group = [] {
  std::array<int, operation_group_count> map = {};
  for (int& position : map) position = NO_DESCRIPTOR;
  for (size_t i = 0; i < opcode_group_layout.size(); ++i) map[opcode_group_layout[i].group] = int(i);
  return map;
}();

// The first group's base is never 0, so a table whose bases are all 0 has not been laid out.
bool bases_laid_out() { return opcode_descriptor_table.front().base != OC_NULL; }

const opcode_group_descriptor& descriptor_of_opcode(OPCODE opcode) {
  require(opcode > OC_NULL && opcode < OPCODE_COUNT, "Unknown OPCODE.");
  require(bases_laid_out(), "opcode bases are not laid out");
  // The search needs rising bases, which OC_Init_Bases produces. The first base is 1 and `opcode`
  // is at least 1, so the point found is never the beginning and stepping back is valid.
  return *std::prev(std::partition_point(opcode_descriptor_table.begin(), opcode_descriptor_table.end(),
                                         [&](const opcode_group_descriptor& group) { return group.base <= opcode; }));
}

}  // namespace

void OC_Init_Bases() {
  // Counting starts afresh from 1, so a second call would give the same bases.
  int next = OC_NULL + 1;
  for (opcode_group_descriptor& descriptor : opcode_descriptor_table) {
    descriptor.base = next;
    next += descriptor.opcode_count();
  }
}

const opcode_group_descriptor& OC_Group_Descriptor(operation_word word) {
  // Nine bits hold more numbers than there are groups; those past the last group have no name to print.
  const int position = word.is_known_group() ? descriptor_of_group[word.group()] : NO_DESCRIPTOR;
  if (position == NO_DESCRIPTOR && !word.is_known_group())
    internal_error(format_text("Unknown group %d", int(word.group())).c_str());
  if (position == NO_DESCRIPTOR) internal_error(format_text("Unknown group %s", word.group_name()).c_str());
  return opcode_descriptor_table[position];
}

OPCODE OC_Number(operation_word word) {
  const opcode_group_descriptor& descriptor = OC_Group_Descriptor(word);
  require(bases_laid_out(), "opcode bases are not laid out");
  // With fields of 3 and 4 values standing at 2 and 1, the number is base + 2 + 3 * 1, or base +
  // 5.
  int number = descriptor.base, weight = 1;
  for (int i = 0; i < descriptor.form_count(); ++i) {
    number += weight * descriptor.forms[i]->decode(word);
    weight *= descriptor.forms[i]->value_count;
  }
  return OPCODE(number);
}

operation_word OC_Word(OPCODE opcode) {
  const opcode_group_descriptor& descriptor = descriptor_of_opcode(opcode);
  operation_word word(descriptor.group);
  int index = opcode - descriptor.base;
  for (int i = 0; i < descriptor.form_count(); ++i) {
    const op_field& form = *descriptor.forms[i];
    // The remainder is the digit of this field and the quotient holds the later ones: index 5 with
    // 3 values gives 2, and leaves 1 for the next field.
    word = form.encode(word, index % form.value_count);
    index /= form.value_count;
  }
  return word;
}

std::string OC_Name(OPCODE opcode) {
  // Answered first, because the lookup of a descriptor rejects 0.
  if (opcode == OC_NULL) return "OC_NULL";
  const opcode_group_descriptor& descriptor = descriptor_of_opcode(opcode);
  const operation_word word = OC_Word(opcode);
  std::string name = std::string("OC_") + descriptor.name();
  for (int i = 0; i < descriptor.form_count(); ++i)
    name.append("_").append(descriptor.forms[i]->value_name(descriptor.forms[i]->decode(word)));
  return name;
}
