// Inline assembly: LLVM's template and constraints in the back end's terms.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "simdgen/ILBuild/ILBuilder.h"

using llvm::InlineAsm;
using llvm::StringRef;

namespace simdgen::ilgen {

namespace {

// What the fields of asm_operand_flags can hold.
constexpr unsigned MaxOperandNumber = 63, MaxMatching = 31;

constexpr struct {
  llvm::StringLiteral Prefix;
  asm_operand_flags::register_kind Kind;
  unsigned Count;
} RegisterFiles[] = {{"sx", asm_operand_flags::scalar, 64},
                     {"s", asm_operand_flags::scalar, 64},
                     {"vm", asm_operand_flags::mask, 16},
                     {"v", asm_operand_flags::vector, 64}};

// No value is kept in these across an assembly statement, so their clobbers name no register.
constexpr llvm::StringLiteral ControlRegisters[] = {"cc", "vl", "vixr", "ucc", "psw", "sar", "pmmr", "pmcr", "pmc"};

// Tells apart the labels of statements that have been copied.
unsigned NumStatements = 0;

class AsmGenerator {
 public:
  AsmGenerator(ILGenFunction& F, const llvm::CallBase& call)
      : F(F), B(F.getBuilder()), Call(call), Asm(*llvm::cast<InlineAsm>(call.getCalledOperand())) {}

  Result emit() {
    collect();
    const bool isExtended = !Outputs.empty() || !Inputs.empty() || !Clobbers.empty();
    ++NumStatements;
    B.insertOperation(
        B.createAsm(toAsmString(isExtended), {}, Outputs, Inputs, Clobbers, Asm.hasSideEffects() || WritesMemory));
    if (Outputs.empty()) return llvm::None;

    const DataLayout& layout = F.getTypeConverter().getLayout(Call.getType());
    ValueRef result = layout.isScalar() ? ValueRef(ScalarValue(nullptr)) : ValueRef(CompositeValue(layout));
    for (unsigned i = 0; i != Outputs.size(); ++i) {
      const DataLayout& output = getOutputLayout(i);
      result.setValue(i, readFromRegister(B, Outputs[i].value, output.getScalarDataType(), *output.getType()));
    }
    return result;
  }

 private:
  void collect() {
    InlineAsm::ConstraintInfoVector constraints = Asm.ParseConstraints();
    for (unsigned number = 0; number != constraints.size(); ++number) {
      InlineAsm::ConstraintInfo& constraint = constraints[number];
      constraint.selectAlternative(0);
      asm_operand_flags flags{};
      flags.number = number;
      if (constraint.Type == InlineAsm::isClobber) {
        for (StringRef code : constraint.Codes) addClobber(flags, code.trim("{}"));
        continue;
      }
      checkSupportedIR(number <= MaxOperandNumber, Call, "Too many operands.");
      flags.early_clobber = constraint.isEarlyClobber;
      flags.commutative = constraint.isCommutative;
      flags.floating = allows(constraint, "f");
      if (constraint.isIndirect)
        addMemoryOperand(constraint, flags);
      else if (constraint.Type == InlineAsm::isOutput)
        addOutput(constraint, flags);
      else
        addInput(constraint, flags);
    }
    if (WritesMemory) addClobber({}, "memory");
  }

  static bool allows(const InlineAsm::ConstraintInfo& constraint, StringRef letters) {
    return llvm::any_of(constraint.Codes, [&](StringRef code) { return code.size() == 1 && letters.contains(code); });
  }

  void require(const InlineAsm::ConstraintInfo& constraint, StringRef letters) const {
    checkSupportedIR(allows(constraint, letters), Call, "The constraint of an operand is not supported.");
  }

  VALUE* takeArgument() { return F.prepareScalar(*Call.getArgOperand(NextArgument++), Call); }
  VALUE* inTemporary(VALUE* value) {
    return isTemporaryValue(value) ? value : B.emit(B.createAssignTo(value->dtype, value));
  }

  const DataLayout& getOutputLayout(unsigned i) const {
    llvm::Type* type = Call.getType();
    const DataLayout& layout =
        F.getTypeConverter().getLayout(type->isStructTy() ? type->getStructElementType(i) : type);
    checkSupportedIR(layout.isScalar(), Call);
    return layout;
  }

  // Even when the statement writes the memory, it only reads the address.
  void addMemoryOperand(const InlineAsm::ConstraintInfo& constraint, asm_operand_flags flags) {
    checkSupportedIR(!takeNamedRegister(constraint, flags), Call,
                     "A register variable cannot be an asm operand in memory.");
    require(constraint, "moX");
    flags.memory = true;
    const llvm::Value* pointer = Call.getArgOperand(NextArgument);
    VALUE* address = inTemporary(takeArgument());
    if (constraint.Type == InlineAsm::isOutput) {
      WritesMemory = true;
      MemoryOutputs.push_back({unsigned(flags.number), pointer, address});
    }
    Inputs.push_back({address, flags});
  }

  // An input tied to an output in memory is stored there first; the statement then reads and writes it in place, and
  // a reference to either operand names that memory.
  bool addInputInMemory(unsigned tied, asm_operand_flags flags) {
    const auto output = llvm::find_if(MemoryOutputs, [&](const MemoryOutput& out) { return out.Number == tied; });
    if (output == MemoryOutputs.end()) return false;
    const llvm::Value& argument = *Call.getArgOperand(NextArgument++);
    llvm::Type* stored = output->Pointer->getType()->getPointerElementType();
    emitStore(F, convertToTied(argument, stored), F.getAddressSpace().createAddressIndicator(*output->Pointer));
    flags.memory = true;
    Inputs.push_back({output->Address, flags});
    return true;
  }

  // An input of another type than its memory is stored as that memory's type: bits of the same size as they are, an
  // integer of another size cut or extended by zeros, a floating value of another size converted.
  ValueRef convertToTied(const llvm::Value& argument, llvm::Type* stored) {
    llvm::Type* given = argument.getType();
    if (given == stored) return F.prepareUsedValue(argument);
    const llvm::DataLayout& target = F.getLLVMFunction().getParent()->getDataLayout();
    const bool sameSize = given->isSized() && stored->isSized() &&
                          target.getTypeStoreSize(given) == target.getTypeStoreSize(stored);
    auto isScalar = [](const llvm::Type* type) { return type->isIntOrPtrTy() || type->isFloatingPointTy(); };
    const bool integers = given->isIntOrPtrTy() && stored->isIntOrPtrTy();
    const bool floats = given->isFloatingPointTy() && stored->isFloatingPointTy();
    if (sameSize && !integers && isScalar(given) && isScalar(stored)) return emitReinterpretation(F, F.prepareUsedValue(argument), given, stored);
    const DataLayout& layout = F.getTypeConverter().getLayout(stored);
    checkSupportedIR((integers || floats) && layout.isScalar(), Call, "The operands cannot be tied.");
    VALUE* value = F.prepareScalar(argument, Call);
    return ScalarValue(B.convertToDType(layout.getScalarDataType(), integers ? readUnsigned(B, value) : value));
  }

  // The operand of a register variable comes as "{name}", and must be in that register when the text runs.
  bool takeNamedRegister(const InlineAsm::ConstraintInfo& constraint, asm_operand_flags& flags) const {
    const auto named = llvm::find_if(constraint.Codes, [](StringRef code) { return code.startswith("{"); });
    if (named == constraint.Codes.end()) return false;
    nameRegister(flags, StringRef(*named).trim("{}"), "The register of an operand is not supported.");
    flags.in_register = true;
    return true;
  }

  // An integer is taken as a whole register: the text need not extend a narrow one.
  void addOutput(const InlineAsm::ConstraintInfo& constraint, asm_operand_flags flags) {
    if (!takeNamedRegister(constraint, flags)) require(constraint, "rfX");
    flags.in_register = true;
    const DataType type = getOutputLayout(Outputs.size()).getScalarDataType();
    Outputs.push_back({B.createTemp(type.isInteger() ? DataType::makeInteger(64, type.isSigned()) : type), flags});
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
  VALUE* takeNamedArgument(asm_operand_flags flags) {
    const llvm::Value* argument = Call.getArgOperand(NextArgument);
    for (const NamedInput& earlier : NamedInputs)
      if (earlier.Flags.kind == flags.kind && earlier.Flags.reg == flags.reg &&
          isSameValue(earlier.Argument, argument)) {
        ++NextArgument;
        return earlier.Value;
      }
    VALUE* value = inTemporary(takeArgument());
    NamedInputs.push_back({flags, argument, value});
    return value;
  }

  void addInput(const InlineAsm::ConstraintInfo& constraint, asm_operand_flags flags) {
    unsigned tied;
    if (takeNamedRegister(constraint, flags)) {
      // A register variable is read in its own register, even in place of a tie.
      Inputs.push_back({takeNamedArgument(flags), flags});
      return;
    }
    const bool isTied = !constraint.Codes.empty() && llvm::to_integer(constraint.Codes.front(), tied);
    if (isTied && addInputInMemory(tied, flags)) return;
    VALUE* value = takeArgument();
    if (isTied) {
      const bool isInRegister = llvm::any_of(Outputs, [&](const asm_operand& out) { return out.flags.number == tied; });
      checkSupportedIR(isInRegister && tied < MaxMatching, Call, "The operands cannot be tied.");
      flags.matching = tied + 1;
    } else if (isConstantValue(value) && getValueDTYPE(value).isIntegerLike() && allows(constraint, "inX")) {
      flags.immediate = true;
    } else {
      require(constraint, "rfX");
      flags.in_register = true;
    }
    Inputs.push_back({flags.immediate ? value : inTemporary(value), flags});
  }

  void addClobber(asm_operand_flags flags, StringRef name) {
    flags.clobbers_memory = name == "memory";
    if (!flags.clobbers_memory && !llvm::is_contained(ControlRegisters, name.rtrim("0123456789")))
      nameRegister(flags, name, "Unknown clobber");
    Clobbers.push_back(flags);
  }

  void nameRegister(asm_operand_flags& flags, StringRef name, const char* unknown) const {
    for (const auto& file : RegisterFiles) {
      unsigned number;
      if (!name.startswith(file.Prefix) || name.drop_front(file.Prefix.size()).getAsInteger(10, number)) continue;
      if (number >= file.Count) break;
      flags.kind = file.Kind;
      flags.reg = number;
      return;
    }
    reportUnsupportedValue(Call, unknown);
  }

  // LLVM's escape is "$". The back end's is "%", and it copies the text of a statement without operands as it stands.
  std::string toAsmString(bool isExtended) const {
    std::string text;
    bool skipping = false;  // in a dialect other than the first of "$(a$|b$)"
    for (StringRef rest = Asm.getAsmString(); !rest.empty();) {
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
    checkSupportedIR(valid, Call, "The reference to an operand is not supported.");
    return "%" + std::to_string(number);
  }

  ILGenFunction& F;
  ILBuilder& B;
  const llvm::CallBase& Call;
  const InlineAsm& Asm;
  llvm::SmallVector<asm_operand, 4> Outputs, Inputs;
  llvm::SmallVector<asm_operand_flags, 4> Clobbers;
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

}  // namespace

Result emitInlineAsm(ILGenFunction& F, const llvm::CallBase& call) { return AsmGenerator(F, call).emit(); }

}  // namespace simdgen::ilgen
