// The fixed texts that several printers share, made once before the compiler's work starts.

#include <cinttypes>

#include "codegen/asmwriter/texts.h"
#include "util/text.h"

const inline_math_constant INLINE_MATH_CONSTANTS[] = {
    {INLINE_SQUARE_ROOT, "fxhf_p3", 0x3fe0000000000000},  // 0.5
    {INLINE_SQUARE_ROOT, "fx03_p3", 0x4008000000000000},  // 3.0
    {INLINE_SQUARE_ROOT, "fxmask_p3", 0x00000000000000fc},  // the six index bits of a table row, times 4
    {INLINE_SQUARE_ROOT, "fxqnind_p3", 0xfff8000000000000},  // the quiet NaN of an invalid argument
    {INLINE_SQUARE_ROOT, "fxplinf_p3", 0x7ff0000000000000},  // plus infinity
    {INLINE_LOGARITHM, "fxscal_p3", 0x4330000000000000},  // 2^52, whose low bits take an integer
    {INLINE_LOGARITHM, "fx1sq2_p3", 0x3fe6a09e667f3bcc},  // 1/sqrt(2)
    {INLINE_LOGARITHM, "fxle2_p3", 0x3fe62e42fefa39ef},  // loge(2)
    {INLINE_LOGARITHM, "fxld2_p3", 0x3fd34413509f79ff},  // log10(2)
    {INLINE_LOGARITHM, "fxqnind_p3", 0xfff8000000000000},  // the same value again
    {INLINE_LOGARITHM, "fxhaf_p3", 0x3fe0000000000000},  // 1/2
    {INLINE_LOGARITHM, "fxone_p3", 0x3ff0000000000000},  // 1.0
    {INLINE_LOGARITHM, "fxminf_p3", 0xfff0000000000000},  // minus infinity
    {INLINE_LOGARITHM, "fxp1_p3", 0xc0604ad0318b4524},  // the numerator, -130.337914249431485
    {INLINE_LOGARITHM, "fxp2_p3", 0x4060e0f96ecc1227},  // 135.030448340011574
    {INLINE_LOGARITHM, "fxp3_p3", 0xc03a7556912185fe},  // -26.4583521563381421
    {INLINE_LOGARITHM, "fxq1_p3", 0xc04695f992eb30de},  // the denominator, -45.1716788910286873
    {INLINE_LOGARITHM, "fxq2_p3", 0x404eed77a37094c6},  // 61.8552135753357515
    {INLINE_LOGARITHM, "fxq3_p3", 0xc034c0fb52244e74},  // -20.7538348520888141
};
const size_t INLINE_MATH_CONSTANT_COUNT = sizeof INLINE_MATH_CONSTANTS / sizeof INLINE_MATH_CONSTANTS[0];

std::string vector_length_restore_text;
std::string rodata_switch_text;
std::string text_switch_text;
std::string inline_math_constants_text;

void ASM_Static_Texts_Init() {
  vector_length_restore_text = "\tsmvl\t%s13\n\tlvl\t%s13\n";
  rodata_switch_text = "\t.section .rodata\n\t.balign 16\n";
  text_switch_text = "\t.text\n\t.balign     16\n";
  constexpr const char* GROUP_HEADINGS[] = {"# inline sqrt\n", "\t# inline log\n"};
  inline_math_constants_text.clear();
  for (size_t i = 0; i < INLINE_MATH_CONSTANT_COUNT; i++) {
    const inline_math_constant& constant = INLINE_MATH_CONSTANTS[i];
    if (i == 0 || INLINE_MATH_CONSTANTS[i - 1].group != constant.group)
      inline_math_constants_text += GROUP_HEADINGS[constant.group];
    inline_math_constants_text += format_text("\t.set\t%s,\t0x%016" PRIx64 "\n", constant.name, constant.value);
  }
}

namespace {

// Defined after the texts, so that they are constructed when it runs.
[[maybe_unused]] const bool static_texts_ready = (ASM_Static_Texts_Init(), true);

}  // namespace
