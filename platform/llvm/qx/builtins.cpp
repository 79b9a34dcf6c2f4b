// Computes the builtin records from the mnemonics and signatures of builtins.def.

#include "qx/builtins.h"

#include <algorithm>

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Module.h"

namespace llvm {
namespace {

constexpr StringLiteral BuiltinPrefix = "__builtin_";
constexpr StringLiteral FamilyPrefix = "qx_vl_";
// A CONDITION_GROUP joins each of its stems with each of these words, so a word added here adds a
// mnemonic to every such group.
constexpr StringLiteral Conditions = "gt lt ne eq ge le num nan gtnan ltnan nenan eqnan genan lenan";

// The pieces point into `text` and own nothing, so the text has to outlive them. Spaces in a row
// give no empty piece.
SmallVector<StringRef> words(StringRef text) {
  SmallVector<StringRef> result;
  SplitString(text, result);
  return result;
}

bool startsWithAny(StringRef mnemonic, StringRef prefixes) {
  return any_of(words(prefixes), [&](StringRef prefix) { return mnemonic.startswith(prefix); });
}

bool endsWithAny(StringRef mnemonic, StringRef suffixes) {
  return any_of(words(suffixes), [&](StringRef suffix) { return mnemonic.endswith(suffix); });
}

// The types of a mnemonic's scalars, in order. The last one serves any further scalar.
StringRef scalarTypes(StringRef mnemonic) {
  // The first test that holds decides, so the exact names have to stand before the prefixes that
  // cover them: "vbrdl" and "vbrdw" also begin with "vbrd" and would otherwise be given "f".
  if (mnemonic.startswith("vld")) return "LUi vC*";
  if (mnemonic.startswith("vst")) return "LUi v*";
  if (mnemonic.startswith("pfchv")) return "Li vC*";
  if (mnemonic == "lsv") return "Ui LUi";
  if (mnemonic == "lvsl") return "LUi Ui";
  if (mnemonic == "lvsd") return "d Ui";
  if (mnemonic == "lvss") return "f Ui";
  if (mnemonic == "vbrdl") return "Li";
  if (mnemonic == "vbrdw") return "i";
  if (mnemonic == "vmv" || mnemonic == "vmrgw") return "Ui";
  if (startsWithAny(mnemonic, "vf vbrd")) return mnemonic.endswith("d") ? "d" : "f";
  if (startsWithAny(mnemonic, "vadd vsub vmul vdiv vcmp vmax vmin")) {
    if (endsWithAny(mnemonic, "swsx swzx slw")) return "i";
    if (mnemonic.endswith("uw")) return "Ui";
    if (mnemonic.endswith("sl")) return "Li";
  }
  // Unsigned 64-bit scalars are the default, so an arithmetic mnemonic that ends in "ul" passes
  // the tests above and arrives here.
  return "LUi";
}

// The result is the operand codes strung together, one for each letter. "vld" with "vssl" gives
// "V256d", "LUi", "vC*" and "Ui", that is "V256dLUivC*Ui"; "vst" with the same letters gives
// "vV256dLUiv*Ui".
std::string typeString(StringRef mnemonic, StringRef signature) {
  // The signature of a store, a scatter or a prefetch begins with its first operand.
  std::string type = startsWithAny(mnemonic, "vst vsc pfchv") ? "v" : "";
  SmallVector<StringRef> scalars = words(scalarTypes(mnemonic));
  size_t scalarsSeen = 0;
  for (char letter : signature) {
    switch (letter) {
      case 'v': type += "V256d"; break;
      case 'm': type += "V4ULi"; break;
      case 'M': type += "V8ULi"; break;
      case 'l': type += "Ui"; break;
      // The index stops at the last entry. Each list from scalarTypes has at least one word, so
      // the subtraction cannot wrap around.
      default: type += scalars[std::min(scalarsSeen++, scalars.size() - 1)];
    }
  }
  return type;
}

std::vector<QXBuiltin> computeBuiltins() {
  std::vector<QXBuiltin> table;
  // The name is turned into a string at once, because a Twine only refers to temporaries that end
  // with the statement.
  auto add = [&](const Twine& name, std::string type) {
    table.push_back({(BuiltinPrefix + FamilyPrefix + name).str(), std::move(type)});
  };
  auto addMnemonic = [&](StringRef mnemonic, StringRef signatures) {
    for (StringRef signature : words(signatures)) add(mnemonic + "_" + signature, typeString(mnemonic, signature));
  };

  add("svob", "v");
  add("pack_f32p", "ULifC*fC*");
  add("pack_f32a", "ULifC*");
  add("extract_vm512u", "V4ULiV8ULi");
  add("extract_vm512l", "V4ULiV8ULi");
  add("insert_vm512u", "V8ULiV8ULiV4ULi");
  add("insert_vm512l", "V8ULiV8ULiV4ULi");
#define BUILTIN_GROUP(signatures, mnemonics) \
  for (StringRef mnemonic : words(mnemonics)) addMnemonic(mnemonic, signatures);
#define CONDITION_GROUP(signatures, stems) \
  for (StringRef stem : words(stems))      \
    for (StringRef condition : words(Conditions)) addMnemonic((stem + condition).str(), signatures);
#include "qx/builtins.def"
  return table;
}

}  // namespace

const std::vector<QXBuiltin>& getQXBuiltins() {
  // Built at the first call and kept until the program ends, so references to the table stay
  // valid.
  static const std::vector<QXBuiltin> table = computeBuiltins();
  return table;
}

void bindQXBuiltinsToIntrinsics(Module& module) {
  for (const QXBuiltin& builtin : getQXBuiltins()) {
    std::string name = builtin.name.substr(BuiltinPrefix.size());
    Function* function = module.getFunction(name);
    // A function that the module does not mention, or that has a body of its own, keeps its name.
    if (!function || !function->isDeclaration()) continue;
    // Underscores inside the mnemonic turn into dots too: "qx_vl_pack_f32p" becomes
    // "qx.vl.pack.f32p".
    std::replace(name.begin(), name.end(), '_', '.');
    // Setting a name that begins with "llvm." also makes LLVM look up the intrinsic's number
    // again, so no call has to be changed.
    function->setName("llvm." + name);
  }
}

}  // namespace llvm
