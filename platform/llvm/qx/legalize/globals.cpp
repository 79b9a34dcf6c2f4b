// Odd integers outside function bodies. The optimiser puts them there when it breaks up a record with bit-fields, or
// passes a bit-field's storage in place of a pointer to it.

#include "qx/legalize/steps.h"

namespace llvm::legalize {
namespace {

// Looks through nested arrays and records. Other constants, such as a null value or an address,
// count as needing nothing, so widen returns them as they are.
bool needsWidening(const Constant* value) {
  if (isa<ConstantInt>(value)) return isOddInteger(value->getType()) || value->getType()->isIntegerTy(1);
  return isa<ConstantArray, ConstantStruct>(value) &&
         any_of(value->operand_values(), [](const Value* part) { return needsWidening(cast<Constant>(part)); });
}

Constant* widenInteger(const ConstantInt& integer, const DataLayout& layout) {
  // The value is extended with zeros to the whole space that its type takes up in memory, so an i1
  // becomes an i8.
  const APInt bits = integer.getValue().zextOrSelf(layout.getTypeAllocSizeInBits(integer.getType()));
  if (bits.getBitWidth() <= WordBits) return ConstantInt::get(integer.getContext(), bits);
  // A wider integer becomes an array of 64-bit words with the lowest word first, the order in
  // which APInt holds them.
  return ConstantDataArray::get(integer.getContext(), makeArrayRef(bits.getRawData(), bits.getNumWords()));
}

// The same bytes in another type. An aggregate becomes a packed record with its padding spelt out.
Constant* widen(Constant* value, const DataLayout& layout) {
  if (!needsWidening(value)) return value;
  if (auto* integer = dyn_cast<ConstantInt>(value)) return widenInteger(*integer, layout);

  SmallVector<Constant*> members;
  uint64_t size = 0;
  // `size` is the number of bytes laid out so far. Take a record of i8, i32 and i1 with the i32
  // aligned to 4: three bytes are added before offset 4, the i1 at offset 8 becomes an i8, and
  // three more bytes fill the record up to 12.
  const auto padTo = [&](uint64_t offset) {
    if (offset > size)
      members.push_back(Constant::getNullValue(ArrayType::get(Type::getInt8Ty(value->getContext()), offset - size)));
    size = offset;
  };
  auto* record = dyn_cast<StructType>(value->getType());
  for (unsigned i = 0; i < value->getNumOperands(); ++i) {
    // Only records need this. Array elements follow each other at their allocation size, which
    // widening keeps.
    if (record) padTo(layout.getStructLayout(record)->getElementOffset(i));
    members.push_back(widen(value->getAggregateElement(i), layout));
    size += layout.getTypeAllocSize(members.back()->getType());
  }
  padTo(layout.getTypeAllocSize(value->getType()));
  return ConstantStruct::getAnon(members, /*Packed=*/true);
}

// The new object has to be in the module already. The uses go over before the old object is
// erased, through a cast because the two types may differ.
void takePlace(GlobalObject& replacement, GlobalObject& old) {
  replacement.setComdat(old.getComdat());
  replacement.copyMetadata(&old, 0);
  replacement.takeName(&old);
  old.replaceAllUsesWith(ConstantExpr::getBitCast(&replacement, old.getType()));
  old.eraseFromParent();
}

// The signature can change only if each use is a call that can be rewritten too. Local linkage
// rules out callers in other modules, and a use of the address other than as the callee rules out
// the change. A musttail call stays because its signature has to match its caller's.
bool shouldSplitParameters(const Function& function) {
  const auto isDirectCall = [](const Use& use) {
    auto* call = dyn_cast<CallBase>(use.getUser());
    return call && call->isCallee(&use) && !call->isMustTailCall();
  };
  return any_of(function.getFunctionType()->params(), isOddInteger) && function.hasLocalLinkage() &&
         !function.isVarArg() && all_of(function.uses(), isDirectCall);
}

// `type` is the signature before the split, by which the old attributes are numbered. If parameter
// 1 takes two words, the attributes of parameter 2 move to place 3. The words themselves get none.
AttributeList splitAttributes(const AttributeList& old, FunctionType* type) {
  SmallVector<AttributeSet> parameters;
  for (unsigned i = 0; i < type->getNumParams(); ++i) {
    if (isOddInteger(type->getParamType(i)))
      parameters.append(wordCount(type->getParamType(i)), AttributeSet());
    else
      parameters.push_back(old.getParamAttrs(i));
  }
  return AttributeList::get(type->getContext(), old.getFnAttrs(), old.getRetAttrs(), parameters);
}

// The arguments are split right before the old call, in the same order in which splitParameters
// lays out the new parameters. The return type has not changed, so the new result can stand in for
// the old one directly.
void redirectCall(CallBase& call, Function& callee) {
  IRBuilder<> builder(&call);
  SmallVector<Value*> arguments;
  for (Value* argument : call.args())
    append_range(arguments, isOddInteger(argument->getType()) ? splitIntoWords(builder, argument) : Words{argument});
  CallBase* replacement;
  if (auto* invoke = dyn_cast<InvokeInst>(&call))
    replacement = builder.CreateInvoke(&callee, invoke->getNormalDest(), invoke->getUnwindDest(), arguments);
  else
    replacement = builder.CreateCall(&callee, arguments);
  replacement->setCallingConv(call.getCallingConv());
  replacement->setAttributes(splitAttributes(call.getAttributes(), call.getFunctionType()));
  call.replaceAllUsesWith(replacement);
  call.eraseFromParent();
}

void splitParameters(Function& old) {
  SmallVector<Type*> parameters;
  for (Type* type : old.getFunctionType()->params()) {
    if (isOddInteger(type))
      parameters.append(wordCount(type), Type::getInt64Ty(old.getContext()));
    else
      parameters.push_back(type);
  }
  Function* function = Function::Create(FunctionType::get(old.getReturnType(), parameters, false), old.getLinkage(),
                                        old.getAddressSpace());
  // Placed before the old function, so the loop over the module, which has already moved on, does
  // not visit it.
  old.getParent()->getFunctionList().insert(old.getIterator(), function);
  function->copyAttributesFrom(&old);
  // This has to follow copyAttributesFrom, which brings over the parameter attributes at their old
  // positions.
  function->setAttributes(splitAttributes(old.getAttributes(), old.getFunctionType()));
  // The blocks are moved, not copied. Recursive calls move along and are redirected below like the
  // others.
  function->getBasicBlockList().splice(function->begin(), old.getBasicBlockList());

  // The words are joined at the top of the entry block, so the whole integer is ready before any
  // use of it.
  IRBuilder<> builder(&function->front().front());
  Argument* next = function->arg_begin();
  for (Argument& parameter : old.args()) {
    if (isOddInteger(parameter.getType())) {
      Words words;
      while (words.size() < wordCount(parameter.getType())) words.push_back(next++);
      parameter.replaceAllUsesWith(joinWords(builder, words, parameter.getType()));
    } else {
      parameter.replaceAllUsesWith(next++);
    }
  }
  while (!old.use_empty()) redirectCall(*cast<CallBase>(old.user_back()), *function);
  takePlace(*function, old);
}

}  // namespace

void widenInitialValues(Module& module) {
  const DataLayout& layout = module.getDataLayout();
  for (GlobalVariable& old : make_early_inc_range(module.globals())) {
    if (!old.hasInitializer() || !needsWidening(old.getInitializer())) continue;
    Constant* value = widen(old.getInitializer(), layout);
    // Inserted before the old variable, so the loop does not come across it. It stays unnamed
    // until takePlace hands over the name.
    auto* variable = new GlobalVariable(module, value->getType(), old.isConstant(), old.getLinkage(), value, "", &old,
                                        old.getThreadLocalMode(), old.getAddressSpace());
    variable->copyAttributesFrom(&old);
    // A packed record by itself asks for an alignment of only 1, so the alignment is taken from
    // the old variable, whose users may rely on it.
    variable->setAlignment(layout.getPreferredAlign(&old));
    takePlace(*variable, old);
  }
}

void splitParameters(Module& module) {
  for (Function& function : make_early_inc_range(module))
    if (shouldSplitParameters(function)) splitParameters(function);
}

}  // namespace llvm::legalize
