// Inline assembly: LLVM's template and constraints in the back end's terms.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include <map>

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::InlineAsm;
using llvm::StringRef;

namespace simdgen::ilgen {

namespace {

// What the fields of asm_operand_flags can hold.
constexpr unsigned MaxOperandNumber = 63, MaxMatching = 31;

// Searched in this order, each as a part of the name: "s" would also find "sx", and "v" "vm".
constexpr struct {
  llvm::StringLiteral Prefix;
  asm_operand_flags::register_kind Kind;
  unsigned Count;
} RegisterFiles[] = {{"sx", asm_operand_flags::scalar, 64},
                     {"s", asm_operand_flags::scalar, 64},
                     {"vm", asm_operand_flags::mask, 16},
                     {"v", asm_operand_flags::vector, 64}};

// Control registers that the front end takes in a clobber list ("cc" on every target). They hold no value of the program across a statement,
// so their clobbers name no register.
constexpr llvm::StringLiteral ControlRegisters[] = {"cc", "ucc", "pmmr", "pmcr", "pmc"};

// Tells apart the labels of statements that have been copied.
unsigned NumStatements = 0;

class AsmGenerator {
 public:
  const DataLayout* Layout = nullptr;
  bool HasSideEffects = false;
  std::string AsmString;
  llvm::SmallVector<asm_operand, 4> Inputs, Outputs;
  llvm::SmallVector<asm_operand, 1> ExtraOperands;  // the back end's third list; the LLVM side fills none
  llvm::SmallVector<asm_operand_flags, 4> Clobbers;
  llvm::SmallVector<VALUE*, 2> Results;
  std::map<unsigned, llvm::SmallVector<unsigned, 2>> Matching;  // an input's index to the outputs tied to it

  // Fills the generator from the call, whatever it held before.
  void collect(ILGenFunction& function, const llvm::CallBase& call) {
    Layout = nullptr, HasSideEffects = false;
    Inputs.clear(), Outputs.clear(), ExtraOperands.clear(), Clobbers.clear(), Results.clear(), Matching.clear();
    NamedInputs.clear(), MemoryOutputs.clear(), NextArgument = 0, WritesMemory = false;
    F = &function, B = &function.getBuilder(), Call = &call;
    Asm = llvm::dyn_cast<InlineAsm>(call.getCalledOperand());
    SIMDGEN_ASSERT_AS(Asm, "isa<InlineAsm>(call.getCalledOperand())");
    Layout = Call->getType()->isVoidTy() ? nullptr : &F->getTypeConverter().getLayout(Call->getType());
    HasSideEffects = Asm->hasSideEffects();
    InlineAsm::ConstraintInfoVector constraints = Asm->ParseConstraints();
    for (unsigned c = 0; c != constraints.size(); ++c) {
      InlineAsm::ConstraintInfo& info = constraints[c];
      info.selectAlternative(0);
      if (info.Type == InlineAsm::isClobber) {
        addClobber(c, info);
        continue;
      }
      if (info.Type != InlineAsm::isOutput && info.Type != InlineAsm::isInput)
        SIMDGEN_INTERNAL_ERROR("Unexpected inline assembly constraint");
      checkSupportedIR(c <= MaxOperandNumber, *Call, "Too many operands.");
      Place = {};
      Place.floating = allows(info, "f");
      VALUE* value;
      if (info.isIndirect)
        value = takeMemoryOperand(c, info);
      else if (info.Type == InlineAsm::isOutput)
        value = takeOutput(info);
      else
        value = takeInput(info);
      addConstraintedValue(value, c, constraints);
    }
    if (WritesMemory) Clobbers.push_back(memoryClobber(0));
    HasSideEffects |= WritesMemory;
    ++NumStatements;
    AsmString = toAsmString(!Outputs.empty() || !Inputs.empty() || !Clobbers.empty());
  }

  // Adds one operand, with the place that was chosen for it.
  void addConstraintedValue(VALUE* value, unsigned c, const InlineAsm::ConstraintInfoVector& constraints) {
    const InlineAsm::ConstraintInfo& info = constraints[c];
    SIMDGEN_ASSERT(info.Type != llvm::InlineAsm::isClobber);
    asm_operand_flags word = Place;
    word.number = c;
    // The letters that the constraint allows, besides the place chosen for the value.
    for (StringRef code : info.Codes) {
      word.memory |= code.contains('m');
      word.in_register |= code.contains('r');
      word.immediate |= code.contains('i');
      word.floating |= code.contains('f');
      word.constraint_u |= code.contains('U');
    }
    word.early_clobber = info.isEarlyClobber;
    if (const auto tied = Matching.find(c); tied != Matching.end()) {
      int m = 0;
      for (unsigned d : tied->second) m = updateMatching(m, d);
      checkSupportedIR(m <= int(MaxMatching), *Call, "The operands cannot be tied.");
      word.matching = m;
    }
    // The inputs come after the outputs that they are tied to. One tied to memory is read and written in place.
    if (info.hasMatchingInput() && !info.isIndirect) {
      if (info.isMultipleAlternative) {
        for (const InlineAsm::SubConstraintInfo& alternative : info.multipleAlternatives)
          if (alternative.MatchingInput >= 0) Matching[alternative.MatchingInput].push_back(c);
      } else {
        Matching[info.MatchingInput].push_back(c);
      }
    }
    word.commutative = info.isCommutative;
    // A memory output is given by its address, which the statement only reads.
    if (info.Type == InlineAsm::isInput || info.isIndirect) {
      Inputs.push_back({value, word});
    } else if (info.Type == InlineAsm::isOutput) {
      Outputs.push_back({value, word});
      Results.push_back(value);
    } else {
      SIMDGEN_INTERNAL_ERROR("Unexpected inline assembly");
    }
  }

  // Adds the clobber words of one clobber constraint.
  void addClobber(unsigned c, const InlineAsm::ConstraintInfo& info) {
    SIMDGEN_ASSERT(info.Type == llvm::InlineAsm::isClobber);
    for (StringRef code : info.Codes) {
      const StringRef name = code.drop_until([](char x) { return x == '{'; }).drop_front().take_until([](char x) {
        return x == '}';
      });
      if (name.contains("memory")) {
        Clobbers.push_back(memoryClobber(c));
        continue;
      }
      asm_operand_flags word{};
      word.number = c;
      // A module that names no register of ours is refused, as other IR that the front end cannot give.
      if (!nameRegister(word, name) &&
          !llvm::any_of(ControlRegisters, [&](StringRef control) { return name.rtrim("0123456789") == control; }))
        reportUnsupportedValue(*Call, "Unknown clobber");
      Clobbers.push_back(word);
    }
  }

  // Folds one tied index into a matching value: the indexes plus one, as decimal digits.
  static int updateMatching(int m, unsigned d) {
    SIMDGEN_ASSERT(m >= 0);
    if (m > 0) m = (m - 1) * 10;
    return m + int(d) + 1;
  }

  unsigned getNumResults() const { return Results.size(); }
  VALUE* getResult(unsigned i) const { return Results[i]; }

  // A register output holds a whole register; the result is read from it as the call's type says.
  VALUE* readResult(unsigned i) const {
    const DataLayout& output = getOutputLayout(i);
    return readFromRegister(*B, Results[i], output.getScalarDataType(), *output.getType());
  }

 private:
  static asm_operand_flags memoryClobber(unsigned c) {
    asm_operand_flags word{};
    word.number = c;
    word.clobbers_memory = true;
    return word;
  }

  static bool allows(const InlineAsm::ConstraintInfo& constraint, StringRef letters) {
    return llvm::any_of(constraint.Codes, [&](StringRef code) { return code.size() == 1 && letters.contains(code); });
  }

  void require(const InlineAsm::ConstraintInfo& constraint, StringRef letters) const {
    checkSupportedIR(allows(constraint, letters), *Call, "The constraint of an operand is not supported.");
  }

  VALUE* takeArgument() { return F->prepareScalar(*Call->getArgOperand(NextArgument++), *Call); }
  VALUE* inTemporary(VALUE* value) {
    return isTemporaryValue(value) ? value : B->emit(B->createAssignTo(value->dtype, value));
  }

  const DataLayout& getOutputLayout(unsigned i) const {
    llvm::Type* type = Call->getType();
    const DataLayout& layout =
        F->getTypeConverter().getLayout(type->isStructTy() ? type->getStructElementType(i) : type);
    checkSupportedIR(layout.isScalar(), *Call);
    return layout;
  }

  // Even when the statement writes the memory, it only reads the address.
  VALUE* takeMemoryOperand(unsigned c, const InlineAsm::ConstraintInfo& constraint) {
    checkSupportedIR(!takeNamedRegister(constraint), *Call, "A register variable cannot be an asm operand in memory.");
    require(constraint, "moX");
    Place.memory = true;
    const llvm::Value* pointer = Call->getArgOperand(NextArgument);
    VALUE* address = inTemporary(takeArgument());
    if (constraint.Type == InlineAsm::isOutput) {
      WritesMemory = true;
      MemoryOutputs.push_back({c, pointer, address});
    }
    return address;
  }

  // An input tied to an output in memory is stored there first; the statement then reads and writes it in place, and
  // a reference to either operand names that memory.
  VALUE* takeInputInMemory(unsigned tied) {
    const auto output = llvm::find_if(MemoryOutputs, [&](const MemoryOutput& out) { return out.Number == tied; });
    if (output == MemoryOutputs.end()) return nullptr;
    const llvm::Value& argument = *Call->getArgOperand(NextArgument++);
    llvm::Type* stored = output->Pointer->getType()->getPointerElementType();
    emitStore(*F, convertToTied(argument, stored), *F->getAddressSpace().createAddressIndicator(*output->Pointer));
    Place.memory = true;
    return output->Address;
  }

  // An input of another type than its memory is stored as that memory's type: bits of the same size as they are, an
  // integer of another size cut or extended by zeros, a floating value of another size converted.
  ValueRef convertToTied(const llvm::Value& argument, llvm::Type* stored) {
    llvm::Type* given = argument.getType();
    if (given == stored) return F->prepareUsedValue(argument);
    const llvm::DataLayout& target = F->getLLVMFunction().getParent()->getDataLayout();
    const bool sameSize = given->isSized() && stored->isSized() &&
                          target.getTypeStoreSize(given) == target.getTypeStoreSize(stored);
    auto isScalar = [](const llvm::Type* type) { return type->isIntOrPtrTy() || type->isFloatingPointTy(); };
    const bool integers = given->isIntOrPtrTy() && stored->isIntOrPtrTy();
    const bool floats = given->isFloatingPointTy() && stored->isFloatingPointTy();
    if (sameSize && !integers && isScalar(given) && isScalar(stored))
      return emitReinterpretation(*F, F->prepareUsedValue(argument), given, stored);
    const DataLayout& layout = F->getTypeConverter().getLayout(stored);
    checkSupportedIR((integers || floats) && layout.isScalar(), *Call, "The operands cannot be tied.");
    VALUE* value = F->prepareScalar(argument, *Call);
    return ScalarValue(B->convertToDType(layout.getScalarDataType(), integers ? readUnsigned(*B, value) : value));
  }

  // The operand of a register variable comes as "{name}", and must be in that register when the text runs.
  bool takeNamedRegister(const InlineAsm::ConstraintInfo& constraint) {
    const auto named = llvm::find_if(constraint.Codes, [](StringRef code) { return code.startswith("{"); });
    if (named == constraint.Codes.end()) return false;
    const StringRef name = StringRef(*named).trim("{}");
    for (const auto& file : RegisterFiles) {
      unsigned number;
      if (!name.startswith(file.Prefix) || name.drop_front(file.Prefix.size()).getAsInteger(10, number)) continue;
      if (number >= file.Count) break;
      Place.kind = file.Kind;
      Place.reg = number;
      Place.in_register = true;
      return true;
    }
    reportUnsupportedValue(*Call, "The register of an operand is not supported.");
  }

  // An integer is taken as a whole register: the text need not extend a narrow one.
  VALUE* takeOutput(const InlineAsm::ConstraintInfo& constraint) {
    const llvm::CallBase& call = *Call;
    SIMDGEN_ASSERT(!call.getType()->isVoidTy());
    if (!takeNamedRegister(constraint)) require(constraint, "rfX");
    Place.in_register = true;
    const DataType type = getOutputLayout(Results.size()).getScalarDataType();
    return B->createTemp(type.isInteger() ? DataType::makeInteger(64, type.isSigned()) : type);
  }

  // Unoptimised IR loads a register variable afresh for each operand that reads it.
  static bool isSameValue(const llvm::Value* first, const llvm::Value* second) {
    if (first == second) return true;
    const auto* a = llvm::dyn_cast<llvm::LoadInst>(first);
    const auto* b = llvm::dyn_cast<llvm::LoadInst>(second);
    if (!a || !b || !a->isSimple() || !b->isSimple() || a->getPointerOperand() != b->getPointerOperand() ||
        a->getParent() != b->getParent() || !a->comesBefore(b))
      return false;
    for (const llvm::Instruction* between = a->getNextNode(); between != b; between = between->getNextNode())
      if (between->mayWriteToMemory()) return false;
    return true;
  }

  // Two inputs in one register must be one value, or the text would read the wrong one.
  VALUE* takeNamedArgument() {
    const llvm::Value* argument = Call->getArgOperand(NextArgument);
    for (const NamedInput& earlier : NamedInputs)
      if (earlier.Flags.kind == Place.kind && earlier.Flags.reg == Place.reg &&
          isSameValue(earlier.Argument, argument)) {
        ++NextArgument;
        return earlier.Value;
      }
    VALUE* value = inTemporary(takeArgument());
    NamedInputs.push_back({Place, argument, value});
    return value;
  }

  // The tie itself is recorded by the output; the input only has to be of the output's kind.
  VALUE* takeInput(const InlineAsm::ConstraintInfo& constraint) {
    unsigned tied;
    // A register variable is read in its own register, even in place of a tie.
    if (takeNamedRegister(constraint)) return takeNamedArgument();
    const bool isTied = !constraint.Codes.empty() && llvm::to_integer(constraint.Codes.front(), tied);
    if (isTied)
      if (VALUE* address = takeInputInMemory(tied)) return address;
    VALUE* value = isTied ? takeTiedToRegister(tied) : takeArgument();
    if (isTied) {
      const bool isInRegister = llvm::any_of(Outputs, [&](const asm_operand& out) { return out.flags.number == tied; });
      checkSupportedIR(isInRegister && tied < MaxMatching, *Call, "The operands cannot be tied.");
    } else if (isConstantValue(value) && getValueDTYPE(value).isIntegerLike() && allows(constraint, "inX")) {
      Place.immediate = true;
    } else {
      require(constraint, "rfX");
      Place.in_register = true;
    }
    return Place.immediate ? value : inTemporary(value);
  }

  // An input shares its output's register, where a floating value and an integer of the same size do not sit alike:
  // one of another kind of type comes in as the output's type would hold it.
  VALUE* takeTiedToRegister(unsigned tied) {
    const auto* output = llvm::find_if(Outputs, [&](const asm_operand& out) { return out.flags.number == tied; });
    const llvm::Value& argument = *Call->getArgOperand(NextArgument);
    if (output == Outputs.end()) return takeArgument();
    llvm::Type* type = getOutputLayout(output - Outputs.begin()).getType();
    if (type == argument.getType() || (type->isIntOrPtrTy() && argument.getType()->isIntOrPtrTy()))
      return takeArgument();
    ++NextArgument;
    return convertToTied(argument, type).getValue();
  }

  // The register that a name holds as a part, and the number after that part; false for a name of no register or of
  // a number past its file.
  static bool nameRegister(asm_operand_flags& word, StringRef name) {
    for (const auto& file : RegisterFiles) {
      const size_t at = name.find(file.Prefix);
      if (at == StringRef::npos) continue;
      unsigned number = 0;
      if (name.drop_front(at + file.Prefix.size()).getAsInteger(10, number)) number = 0;
      if (number >= file.Count) return false;
      word.kind = file.Kind;
      word.reg = number;
      return true;
    }
    return false;
  }

  // LLVM's escape is "$". The back end's is "%", and it copies the text of a statement without operands as it stands.
  std::string toAsmString(bool isExtended) const {
    std::string text;
    bool skipping = false;  // in a dialect other than the first of "$(a$|b$)"
    for (StringRef rest = Asm->getAsmString(); !rest.empty();) {
      std::string piece;
      if (rest.consume_front("$|")) {
        skipping = true;
      } else if (rest.consume_front("$(") || rest.consume_front("$)")) {
        skipping = false;
      } else if (rest.consume_front("$$")) {
        piece = "$";
      } else if (rest.consume_front("$")) {
        piece = takeReference(rest);
      } else {
        piece.assign(isExtended && rest.front() == '%' ? 2 : 1, rest.front());
        rest = rest.drop_front();
      }
      if (!skipping) text += piece;
    }
    return text;
  }

  std::string takeReference(StringRef& rest) const {
    if (rest.consume_front("{:uid}")) return std::to_string(NumStatements);
    if (rest.consume_front("{:comment}")) return "#";
    if (rest.consume_front("{:private}")) return ".L";

    const bool braced = rest.consume_front("{");
    unsigned number;
    const bool valid = !rest.consumeInteger(10, number) && number < Outputs.size() + Inputs.size() &&
                       // A constant has no punctuation that the modifier "c" would have to leave out.
                       (!braced || rest.consume_front("}") || rest.consume_front(":c}")) &&
                       (rest.empty() || !llvm::isDigit(rest.front()));
    checkSupportedIR(valid, *Call, "The reference to an operand is not supported.");
    return "%" + std::to_string(number);
  }

  // Of the call that `collect` was given.
  ILGenFunction* F = nullptr;
  ILBuilder* B = nullptr;
  const llvm::CallBase* Call = nullptr;
  const InlineAsm* Asm = nullptr;

  asm_operand_flags Place{};  // of the operand being added
  struct NamedInput {
    asm_operand_flags Flags;
    const llvm::Value* Argument;
    VALUE* Value;
  };
  llvm::SmallVector<NamedInput, 2> NamedInputs;
  struct MemoryOutput {
    unsigned Number;  // of the constraint
    const llvm::Value* Pointer;
    VALUE* Address;
  };
  llvm::SmallVector<MemoryOutput, 2> MemoryOutputs;
  unsigned NextArgument = 0;
  bool WritesMemory = false;
};

// Converts the call into one assembly statement, and gives the call's value.
Result emitInlineAsmImpl(ILGenFunction& F, const llvm::CallBase& call) {
  AsmGenerator info;
  info.collect(F, call);
  ILBuilder& B = F.getBuilder();
  B.insertOperation(B.createAsm(info.AsmString, info.ExtraOperands, info.Outputs, info.Inputs, info.Clobbers,
                                info.HasSideEffects));
  if (info.getNumResults() == 0) return llvm::None;
  if (info.getNumResults() == 1) {
    SIMDGEN_ASSERT(info.Layout->isScalar());
    return ScalarValue(info.readResult(0));
  }
  SIMDGEN_ASSERT(info.Layout->isComposite());
  ValueRef result = CompositeValue(*info.Layout);
  for (unsigned i = 0; i != info.getNumResults(); ++i) result.setValue(i, info.readResult(i));
  return result;
}

}  // namespace

Result emitInlineAsm(ILGenFunction& F, const llvm::CallBase& call) { return emitInlineAsmImpl(F, call); }

}  // namespace simdgen::ilgen
