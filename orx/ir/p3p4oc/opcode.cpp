#include "p3p4oc/opcode.h"

#include <algorithm>

#include "util/fatal.h"
#include "util/text.h"

// These numbers appear in dumps and listings: a change to the tables that moves them must be seen.
constexpr size_t kOpcodeDescriptors = 164;
constexpr int kOpcodes = 2497;
static_assert(opcode_descriptor_table.size() == kOpcodeDescriptors && OPCODE_COUNT == kOpcodes);
static_assert(OC(ADD_SI8) == 1 && OC(ADD_I64) == 8 && OC(ASM) == 11 && OC(BANDOR_OR_NN) == 13 && OC(EASM) == 102);
static_assert(OC(CMOV_EQ_I8) == 56 && OC(FCNV_F64_F32) == 158 && OC(BSWP_SI32) == 758 && OC(BSWP_I64) == 761);
static_assert(OC(LD2_ND_SI32) == 733 && OC(LD2_DISM_SI32) == 734 && OC(LD2_ND_I64) == 743 && OC(LD2_ND_P64) == 745);
static_assert(OC(LD2_ND_F128) == 753 && OC(ST2_I64) == 846 && OC(ST2_P64) == 847 && OC(ST2_F128) == 851);
static_assert(OC(LEA) == 765 && OC(LI_S) == 766 && OC(LVL) == 865 && OC(VBOR) == 922);
static_assert(OC(MAND) == 1506 && OC(SVM) == 1515 && OC(VLD_C_I64) == 1531 && OC(VST_C_NT_I64) == 1599);
static_assert(OC(PVFM_PN_LENAN_F32) == 2493 && OC(MCOMB) == 2494 && OC(MGETLO) == 2496);

namespace {

constexpr auto descriptor_of_group = [] {
  std::array<const opcode_group_descriptor*, operation_group_count> map = {};
  for (const opcode_group_descriptor& descriptor : opcode_descriptor_table) map[descriptor.group] = &descriptor;
  return map;
}();

const opcode_group_descriptor& descriptor_of_opcode(OPCODE opcode) {
  require(opcode > OC_NULL && opcode < OPCODE_COUNT, "Unknown OPCODE.");
  return *std::prev(std::partition_point(opcode_descriptor_table.begin(), opcode_descriptor_table.end(),
                                         [&](const opcode_group_descriptor& group) { return group.base <= opcode; }));
}

}  // namespace

const opcode_group_descriptor& OC_Group_Descriptor(operation_word word) {
  const opcode_group_descriptor* descriptor = descriptor_of_group[word.group()];
  if (!descriptor) internal_error(format_text("Unknown group %s", word.group_name()).c_str());
  return *descriptor;
}

OPCODE OC_Number(operation_word word) {
  const opcode_group_descriptor& descriptor = OC_Group_Descriptor(word);
  int index = 0;
  for (int i = descriptor.form_count() - 1; i >= 0; --i)
    index = index * descriptor.forms[i]->value_count + descriptor.forms[i]->decode(word);
  return OPCODE(descriptor.base + index);
}

operation_word OC_Word(OPCODE opcode) {
  const opcode_group_descriptor& descriptor = descriptor_of_opcode(opcode);
  operation_word word(descriptor.group);
  int index = opcode - descriptor.base;
  for (int i = 0; i < descriptor.form_count(); ++i) {
    const op_field& form = *descriptor.forms[i];
    word = form.encode(word, index % form.value_count);
    index /= form.value_count;
  }
  return word;
}

std::string OC_Name(OPCODE opcode) {
  if (opcode == OC_NULL) return "OC_NULL";
  const opcode_group_descriptor& descriptor = descriptor_of_opcode(opcode);
  const operation_word word = OC_Word(opcode);
  std::string name = std::string("OC_") + descriptor.name();
  for (int i = 0; i < descriptor.form_count(); ++i)
    name.append("_").append(descriptor.forms[i]->value_name(descriptor.forms[i]->decode(word)));
  return name;
}
