/*
 * Describes an address as a base with a chain of typed pointer offsets, and turns it into a
 * layout, a symbol, a constant address or an address operation. Each offset holds a pointer layout
 * and its indexes, and walks over them yield the layout or symbol reached and the array steps with
 * their byte strides. An indicator passes the symbol from offset to offset, which requires each
 * offset to start at the layout that the one before reached. In the local address space the result
 * is emitted through the function's builder; elsewhere a variable's address must be static and is
 * folded into a constant.
 */
#include "ILGen/Address/Address.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/FormatVariadic.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "simdgen/ILBuild/SymbolGen.h"

namespace simdgen::ilgen {

using constant::getAsInteger;

// An address without a variable symbol counts as a template as well; testing that first keeps a
// missing symbol away from isVarMemoryInstance.
bool Address::isTemplateSymbol() const { return !hasVariableSymbol() || !isVarMemoryInstance(Symbol); }

VALUE* Address::getAddressValue() const {
  SIMDGEN_ASSERT(hasAddressValue());
  return AddressValue;
}

VAR* Address::getVariableSymbol() const {
  SIMDGEN_ASSERT(hasVariableSymbol());
  return Symbol;
}

RDECL* Address::getDeclaration() const {
  SIMDGEN_ASSERT(isFunction());
  return Declaration;
}

static std::string pointerText(const void* object) {
  // The x style of formatv writes the prefix itself, so 31 comes out as 0x1f.
  return object ? llvm::formatv("{0:x}", reinterpret_cast<uintptr_t>(object)).str() : "null";
}

std::string Address::getString() const {
  switch (Kind) {
    case AK_Static:
    case AK_Dynamic: {
      std::string text = (isStatic() ? "static var(" : "dynamic var(") + pointerText(Symbol) + ")";
      return hasAddressValue() ? text + ", val(" + pointerText(AddressValue) + ")" : text;
    }
    case AK_Function: {
      std::string text = "func(" + pointerText(Declaration) + ")";
      return hasAddressValue() ? text + ", val(" + pointerText(AddressValue) + ")" : text;
    }
  }
  SIMDGEN_INTERNAL_ERROR("Unknown kind is set.");
}

void Address::dump(unsigned indent) const {
  llvm::errs().indent(indent) << "address(" << pointerText(this) << "): " << getString() << '\n';
}

// The layout is kept by pointer, so it must outlive the offset. It has to be a pointer layout,
// because the first index steps over the pointer.
AddressOffset::AddressOffset(const DataLayout& layout) : Layout(&layout) { SIMDGEN_ASSERT(Layout->isPointer()); }

bool AddressOffset::allConstantIndexes() const { return llvm::all_of(Indexes, isConstantValue); }

namespace {

// Hands each step of an offset's indexes to a function, and remembers where the last one arrived.
struct OffsetSteps {
  // A function_ref does not own its callable, so the function passed in must live until the walk
  // is over.
  llvm::function_ref<void(const DataLayout& parent, const DataLayout* child, VALUE* index)> Step;
  const DataLayout* Reached;

  bool preVisitLayout(const DataLayout&, VALUE*, unsigned) { return true; }
  void postVisitLayout(const DataLayout& parent, const DataLayout* child, VALUE* index, unsigned) {
    // The step sees the parent that the index applies to and the child it leads to; the child is
    // null below a void pointer.
    Step(parent, child, index);
    Reached = child;
  }
};

}  // namespace

// Runs step once for each index, in order, and returns the layout behind the last one. Without
// indexes that is the pointer layout itself, not its pointee.
const DataLayout* AddressOffset::walk(StepFn step) const {
  OffsetSteps steps{step, Layout};
  LayoutWalker<OffsetSteps> walker(steps, Indexes);
  walker.walk(*Layout);
  // A void pointer leads nowhere, so an index after it has nothing to step into.
  if (walker.getPosition() != Indexes.size()) SIMDGEN_INTERNAL_ERROR("Cannot walk in scalar layout.");
  return steps.Reached;
}

// The walk does the work, so the step itself is empty. The result is null when the last index
// steps over a void pointer.
const DataLayout* AddressOffset::getIndicatedLayout() const {
  return walk([](const DataLayout&, const DataLayout*, VALUE*) {});
}

bool AddressOffset::isChained(const AddressOffset& previous) const {
  // Layouts are compared by address, so two equal descriptions held in separate objects do not
  // count as chained.
  return previous.getIndicatedLayout() == Layout->getPointeeLayout();
}

void SymbolResolveAdaptor::anchor() {}

VAR* SymbolResolveAdaptor::getElement(const DataLayout&, VAR*, VALUE*, unsigned) const {
  SIMDGEN_INTERNAL_ERROR("Must be implemented");
}

static VAR* getElementSymbol(const DataLayout& parent, VAR* symbol, VALUE* index) {
  // All elements of a sequence share one symbol, so a step along it stays there; the index matters
  // to the subscripts only. A step into a record moves to the member's symbol and needs a constant
  // index.
  if (parent.isSequence()) return symbol;
  if (parent.isComposite()) return getRecordChild(symbol, getAsInteger(index));
  SIMDGEN_INTERNAL_ERROR("Unexpected layout found");
}

VAR* TypeSymbolResolve::getElement(const DataLayout& parent, VAR* symbol, VALUE* index, unsigned) const {
  return getElementSymbol(parent, symbol, index);
}

VAR* VariableSymbolResolve::getElement(const DataLayout& parent, VAR* symbol, VALUE* index, unsigned) const {
  return getElementSymbol(parent, symbol, index);
}

namespace {

struct SymbolHolder {
  VAR* Found;
};

// Moves from symbol to symbol along the steps of an offset.
struct SymbolWalker : SymbolHolder {
  SymbolWalker(const SymbolResolveAdaptor& adaptor, const DataLayout* start, VAR* symbol)
      : SymbolHolder{symbol}, Adaptor(adaptor), Start(start), Current(symbol) {}

  bool preVisitLayout(const DataLayout&, VALUE*, unsigned) { return true; }
  void postVisitLayout(const DataLayout& parent, const DataLayout*, VALUE* index, unsigned position) {
    if (parent.isScalar()) SIMDGEN_INTERNAL_ERROR("Symbol cannot walk for scalar");
    // Each step starts from the symbol that the last one reached, so Current has to be updated
    // before the next index is visited.
    Found = Current = Adaptor.getElement(parent, Current, index, position);
  }

  const SymbolResolveAdaptor& Adaptor;
  const DataLayout* Start;
  VAR* Current;
};

}  // namespace

// The first index steps over the pointer, which leaves the symbol where it is.
VAR* AddressOffset::getIndicatedSymbol(VAR* start, const SymbolResolveAdaptor& adaptor) const {
  // Found starts as the given symbol, so an offset with no index, or with the pointer step alone,
  // returns it unchanged.
  SymbolWalker symbols(adaptor, Layout->getPointeeLayout(), start);
  if (Indexes.size() > 1) {
    // A void pointer has no pointee layout, so a second index has nothing to walk in.
    if (!symbols.Start) SIMDGEN_INTERNAL_ERROR("Cannot walk in scalar layout.");
    LayoutWalker<SymbolWalker> walker(symbols, Indexes, /*start=*/1);
    walker.walk(*symbols.Start);
  }
  // A member index past the end of its record makes getRecordChild return null, which ends up here
  // when it is the last step.
  SIMDGEN_ASSERT(symbols.Found != NULL);
  return symbols.Found;
}

static std::string indexToString(const VALUE* index) { return "idx(" + valueString(index) + ")"; }

namespace {

// The walk over one offset that picks out its array steps: each step along a sequence, and a pointer step that is
// not over zero. A member is named by its symbol instead. A pointer step over whole arrays is kept apart as
// PointerIndex, since it counts in the arrays' elements. The walk runs as the collector is made.
class SequenceIndexCollector {
 public:
  // Results are added to the caller's lists without clearing them, so the callers pass empty ones.
  // The two lists grow together: strides[i] belongs to indexes[i].
  SequenceIndexCollector(const AddressOffset& offset, IndexList& indexes, IndexList& strides)
      : Indexes(indexes), Strides(strides), Layout(offset.getLayout()), Steps(offset.getIndexes()) {
    SIMDGEN_DEBUG_TYPE("genaddr", traceSteps());
    offset.walkSteps([&](const DataLayout& parent, const DataLayout* child, VALUE* index) {
      postVisitLayout(parent, child, index);
    });
    SIMDGEN_DEBUG_TYPE("genaddr", traceResult());
  }

  // Null when there is no pointer step over whole arrays, or when that step is over the constant
  // zero.
  VALUE* PointerIndex = nullptr;

 private:
  // The stride is the child's width, which holds its padding up to the next one; a void pointer steps over bytes.
  void postVisitLayout(const DataLayout& parent, const DataLayout* child, VALUE* index) {
    // A zero along a sequence is kept, because it fills the subscript of its dimension, while a
    // zero pointer step moves nothing and is dropped. For a pointer to a 4 by 8 array of 4-byte
    // elements, the indexes 0, 2, 3 give the steps 2 and 3 with the strides 32 and 4.
    const bool countsAsStep = parent.isSequence() || (parent.isPointer() && !IL::isZeroConstant(index));
    if (!countsAsStep) return;
    // The step is set aside without a stride. With the indexes 1, 2, 3 on that same 4 by 8 array,
    // PointerIndex is 1 and the lists hold only the steps 2 and 3.
    if (parent.isPointer() && child && child->isSequence()) {
      PointerIndex = index;
      return;
    }
    Indexes.push_back(index);
    // The stride is made in the index type of the parent and is always a constant, which
    // endsWithStride depends on when it reads the last one back.
    Strides.push_back(constant::emitInteger(parent.getIndexDataType(), child ? child->getByteWidth() : 1));
  }

  void traceSteps() const {
    llvm::raw_ostream& out = indentedDbgs() << "Collect array indexes: " << Layout.getString() << ", { ";
    for (const VALUE* index : Steps) out << indexToString(index) << ' ';
    out << "}\n";
  }

  void traceResult() const {
    llvm::raw_ostream& out = indentedDbgs() << "  ptr: " << (PointerIndex ? valueString(PointerIndex) : "none")
                                            << ", seq: ";
    if (Indexes.empty()) out << "none";
    llvm::interleaveComma(Indexes, out, [&](const VALUE* index) { out << valueString(index); });
    out << '\n';
  }

  IndexList& Indexes;
  IndexList& Strides;
  const DataLayout& Layout;
  llvm::ArrayRef<VALUE*> Steps;
};

}  // namespace

// True if the address needs subscripts at all. Member selections and a zero pointer step do not
// count, since the symbol alone covers them. The lists are scratch space and are dropped.
bool AddressOffset::hasArrayIndication() const {
  llvm::SmallVector<VALUE*, 4> indexes, strides;
  const SequenceIndexCollector collector(*this, indexes, strides);
  return !indexes.empty() || collector.PointerIndex;
}

static bool endsWithStride(const IndexList& strides, int64_t stride) {
  // With no stride yet there is no dimension to go on along, so the answer is false and the caller
  // starts a new subscript.
  return !strides.empty() && getAsInteger(strides.back()) == stride;
}

// Steps of one size move along one dimension, and dependence tests take each subscript for a dimension of its own.
static void appendSubscript(ILGenFunction& F, IndexList& indexes, IndexList& strides, VALUE* index, VALUE* stride) {
  if (endsWithStride(strides, getAsInteger(stride))) {
    // Only the last subscript is a candidate for joining. With the subscript i of stride 4 at the
    // end, a step j of stride 4 turns it into i + j, and both lists keep their length.
    indexes.back() = constant::emitAdd(F, indexes.back(), index);
    return;
  }
  indexes.push_back(index);
  strides.push_back(stride);
}

std::string AddressOffset::getString() const {
  std::string text = Layout->getString();
  if (!hasIndex()) return text;
  text += ", ";
  for (size_t i = 0; i != Indexes.size(); ++i) text += indexToString(Indexes[i]) + (i + 1 != Indexes.size() ? ", " : " ");
  return text;
}

void AddressOffset::dump(unsigned indent) const {
  llvm::raw_ostream& out = llvm::errs();
  out.indent(indent) << "offset(" << pointerText(this) << "): ";
  out.indent(indent) << "layout: " << (Layout ? Layout->getString() : "none") << '\n' << getString() << '\n';
}

void AddressIndicator::dump(unsigned indent) const {
  llvm::raw_ostream& out = llvm::errs();
  out.indent(indent) << "indicator(" << pointerText(this) << "): " << Indicators.size() << " offsets\n";
  out.indent(indent + 2) << "base: " << Base->getString() << '\n';
  for (size_t i = 0; i != Indicators.size(); ++i)
    out.indent(indent + 2) << "offset" << i << ": " << Indicators[i].getString() << '\n';
}

// Steps of one stride are added into one subscript: dependence tests take each subscript for a dimension of its own,
// and two of one stride would be taken for independent ones. For the same reason a pointer step over whole arrays
// joins the first array step of this offset, counted in elements, only where it does not go on along the dimension
// of an earlier offset's last subscript; there it is a step of the arrays' width.
void AddressOffset::emitSequenceIndication(ILGenFunction& F, IndexList& indexes, IndexList& strides) const {
  // The steps of this offset are gathered apart from the caller's lists, so that the pointer step
  // can be joined to the first of them before any is appended.
  llvm::SmallVector<VALUE*, 4> steps, widths;
  const SequenceIndexCollector collector(*this, steps, widths);
  if (VALUE* k = collector.PointerIndex) {
    const DataLayout* seqlayout = Layout->getPointeeLayout();
    SIMDGEN_ASSERT(seqlayout->isSequence());
    const DataType dt = getValueDTYPE(k);
    const uint64_t arrayWidth = seqlayout->getByteWidth();
    // The pointer step goes on along the earlier dimension. If the last subscript is 5 with stride
    // 128 and k is 1 over arrays of 128 bytes, the subscript becomes 6, and the steps of this
    // offset follow as further dimensions.
    if (endsWithStride(strides, int64_t(arrayWidth))) {
      appendSubscript(F, indexes, strides, k, constant::emitInteger(dt, arrayWidth));
    } else {
      // One whole array is as many elements as it holds: k = 1 over an array of 4 rows is a step
      // of 4 rows.
      VALUE* product = constant::emitMultiply(F, k, constant::emitInteger(dt, seqlayout->getNumElements()));
      if (steps.empty()) {
        // With nothing else to join, the product becomes a step of its own, in elements: 4 steps
        // of 32 bytes cover the same 128 bytes as one step over the array.
        steps.push_back(product);
        widths.push_back(constant::emitInteger(dt, seqlayout->getElementLayout().getByteWidth()));
      } else {
        // A sequence follows the pointer, so the first step runs along that sequence and counts in
        // the same elements. The indexes 1, 2, 3 on the 4 by 8 array thus become 2 + 4 = 6 and 3,
        // with the strides 32 and 4.
        steps.front() = constant::emitAdd(F, steps.front(), product);
      }
    }
  }
  // The first of these steps may still join the last subscript of an earlier offset if the strides
  // agree.
  for (size_t i = 0; i != steps.size(); ++i) appendSubscript(F, indexes, strides, steps[i], widths[i]);
}

// The array steps count by their strides, a pointer step over whole arrays by the arrays' width, and each member
// selection adds its member's place in the record.
VALUE* AddressOffset::emitOffsetBytes(DataType dt) const {
  // Each index is read as a number here, so a temporary among them cannot be folded.
  SIMDGEN_ASSERT(allConstantIndexes());
  if (!hasIndex()) return constant::emitZero(dt);
  llvm::SmallVector<VALUE*, 4> indexes, strides;
  const SequenceIndexCollector collector(*this, indexes, strides);
  // Both factors are converted to dt first, because an index may have another integer type than
  // the sum.
  auto times = [&](VALUE* index, VALUE* bytes) {
    return IL::offsetConstantAddress(constant::emitConv(dt, index), constant::emitConv(dt, bytes));
  };
  VALUE* result = constant::emitZero(dt);
  // The collector leaves this step out of its lists, so it has to be added apart. The indexes 1,
  // 2, 3 on the 4 by 8 array give 128 + 64 + 12 = 204 bytes.
  if (VALUE* k = collector.PointerIndex)
    result = times(k, constant::emitInteger(dt, Layout->getPointeeLayout()->getByteWidth()));
  for (size_t i = 0; i != indexes.size(); ++i) result = IL::addConstants(result, times(indexes[i], strides[i]));
  // The collector passes over member selections, hence a second walk. A member that lies 8 bytes
  // into its record adds 8, whatever its index.
  walk([&](const DataLayout& parent, const DataLayout*, VALUE* index) {
    if (parent.isComposite())
      result = IL::addConstants(result, constant::emitInteger(dt, parent.getOffset(getAsInteger(index))));
  });
  return result;
}

// An owned base is duplicated, so that each indicator deletes its own. A borrowed base is shared,
// and must outlive the copy as well.
AddressIndicator::AddressIndicator(const AddressIndicator& other)
    : Base(other.OwnsBase ? new Address(*other.Base) : other.Base),
      OwnsBase(other.OwnsBase),
      Indicators(other.Indicators),
      Punned(other.Punned) {}

AddressIndicator::AddressIndicator(AddressIndicator&& other) noexcept
    : Base(other.Base), OwnsBase(other.OwnsBase), Indicators(std::move(other.Indicators)), Punned(other.Punned) {
  // Both objects now point to the same base, so the source gives up ownership; otherwise the base
  // would be deleted twice.
  other.OwnsBase = false;
}

// The argument is taken by value, so it is already a copy or a moved object when the swap starts.
// It then carries the old base away and its destructor deletes that if it was owned, which also
// makes assignment to itself work.
AddressIndicator& AddressIndicator::operator=(AddressIndicator other) noexcept {
  std::swap(Base, other.Base);
  std::swap(OwnsBase, other.OwnsBase);
  std::swap(Indicators, other.Indicators);
  std::swap(Punned, other.Punned);
  return *this;
}

AddressIndicator::~AddressIndicator() {
  if (OwnsBase) delete Base;
}

bool AddressIndicator::hasIndex() const {
  return llvm::any_of(Indicators, [](const AddressOffset& offset) { return offset.hasIndex(); });
}

// Adds a zero step to the last offset if no offset has an index. This moves nothing, but the
// indicated layout becomes the pointee instead of the pointer. At least one offset must exist.
void AddressIndicator::ensureIndex() {
  if (!hasIndex()) addIndex(constant::emitZero(Indicators.back().getLayout().getIndexDataType()));
}

bool AddressIndicator::isResolvable() const {
  // The first offset has nothing before it to agree with, so an indicator with a single offset is
  // always resolvable.
  for (size_t i = 1; i < Indicators.size(); ++i)
    if (!Indicators[i].isChained(Indicators[i - 1])) return false;
  return true;
}

const AddressOffset& AddressIndicator::getAddressOffset(size_t i) const {
  SIMDGEN_ASSERT(!Indicators.empty() && i < Indicators.size());
  return Indicators[i];
}

const DataLayout& AddressIndicator::getIndicatedLayout() const {
  if (!isResolvable()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  const DataLayout* layout = Indicators.back().getIndicatedLayout();
  // A final step over a void pointer reaches no layout and is stopped here.
  SIMDGEN_ASSERT(layout);
  return *layout;
}

VAR* AddressIndicator::resolveSymbol(VAR* start, const SymbolResolveAdaptor& adaptor, const char* heading) const {
  SIMDGEN_DEBUG_TYPE("genaddr", indentedDbgs() << heading);
  VAR* symbol = start;
  for (size_t i = 0; i != Indicators.size(); ++i) {
    // The symbol one offset ends at is the start of the next. That holds only for chained offsets,
    // so both callers test isResolvable first.
    symbol = Indicators[i].getIndicatedSymbol(symbol, adaptor);
    SIMDGEN_DEBUG_TYPE("genaddr", indentedDbgs(2) << "offset" << i << ": " << getORXSymbolString(symbol) << '\n');
  }
  return symbol;
}

VAR* AddressIndicator::getIndicatedSymbol() const {
  if (!isResolvable()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  SIMDGEN_ASSERT(hasSymbol());
  return resolveSymbol(Base->getVariableSymbol(), VariableSymbolResolve(), "Resolve variable address indication\n");
}

// Used where the base has no variable symbol: the walk starts at the symbol made for the type that
// the first pointer points to. Punned selects which of the converter's two symbols for that type
// is taken.
VAR* AddressIndicator::getIndicatedTypeSymbol(TypeConverter& types) const {
  if (!isResolvable()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  const DataLayout* pointee = Indicators.front().getLayout().getPointeeLayout();
  SIMDGEN_ASSERT(pointee != nullptr);
  return resolveSymbol(Punned ? types.getPunnedSymbolFor(*pointee) : types.getSymbolFor(*pointee),
                       TypeSymbolResolve(types), "Resolve type indication\n");
}

VAR* AddressIndicator::getAccessSymbol(TypeConverter& types) const {
  return hasSymbol() ? getIndicatedSymbol() : getIndicatedTypeSymbol(types);
}

bool AddressIndicator::hasArrayIndication() const {
  return llvm::any_of(Indicators, [](const AddressOffset& offset) { return offset.hasArrayIndication(); });
}

// The lists are emptied once and then filled across the offsets in order, since each offset may
// continue the last subscript of the one before. Joining subscripts can emit additions, which is
// why the function is needed.
void AddressIndicator::collectArrayIndexes(ILGenFunction& F, IndexList& indexes, IndexList& strides) const {
  indexes.clear();
  strides.clear();
  for (const AddressOffset& offset : Indicators) offset.emitSequenceIndication(F, indexes, strides);
}

// The base and each index must be constant; one temporary index anywhere makes the address
// dynamic.
bool AddressIndicator::hasStaticAddress() const {
  return Base->hasStaticAddress() &&
         llvm::all_of(Indicators, [](const AddressOffset& offset) { return offset.allConstantIndexes(); });
}

VALUE* AddressIndicator::getIndicatedAddress(AddressSpace& space) const {
  // A code address cannot be moved. The factories give every indicator the pointer step 0, which moves nothing.
  if (isFunction()) {
    // A function accepts one offset with zero indexes at most; any other step would be lost
    // without notice, since the base value is returned as it is.
    SIMDGEN_ASSERT(!hasIndex() || (getNumOffsets() == 1 && llvm::all_of(getLastIndexes(), IL::isZeroConstant)));
    return Base->getAddressValue();
  }
  SIMDGEN_ASSERT(isVariable());
  // Only this space has an operation to compute the address, so only here may indexes be
  // temporaries. It also needs a symbol, hence the test for resolvability.
  if (llvm::isa<LocalAddressSpace>(space)) {
    if (!isResolvable()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
    return emitIndicatedAddress(space, *this);
  }

  SIMDGEN_ASSERT(hasStaticAddress());
  VALUE* result = Base->getAddressValue();
  if (!hasIndex()) return result;
  // The index type of the first pointer is used for the whole sum, and the offsets convert their
  // indexes to it.
  const DataType dt = Indicators.front().getLayout().getIndexDataType();
  VALUE* sum = constant::emitZero(dt);
  // Offsets are added as byte counts, so they need not be chained here: steps of 16 and 8 bytes
  // make one move of 24.
  for (const AddressOffset& offset : Indicators) sum = IL::addConstants(sum, offset.emitOffsetBytes(dt));
  // The assembler takes one symbol and one number: a base that is itself moved from a symbol is moved further.
  return IL::getConstantIntValue(sum) == 0 ? result : constant::emitAddressOffset(result, getAsInteger(sum));
}

AddressIndicatorPtr makeAddressIndicator(const Address& base, const DataLayout& layout) {
  return std::make_unique<AddressIndicator>(base, layout);
}

// The indicator takes over the newly made Address through the unique pointer, so the caller has no
// base to keep alive.
AddressIndicatorPtr makeAddressIndicatorFor(VAR* symbol, VALUE* value, const DataLayout& layout, bool dynamic) {
  return std::make_unique<AddressIndicator>(std::make_unique<Address>(Address::create(symbol, value, dynamic)), layout);
}

AddressIndicatorPtr makeDynamicAddressIndicator(VAR* symbol, VALUE* value, const DataLayout& layout) {
  return makeAddressIndicatorFor(symbol, value, layout, /*dynamic=*/true);
}

VALUE* emitIndicatedAddress(AddressSpace& AS, const AddressIndicator& indicator, bool isVolatile) {
  SIMDGEN_ASSERT(llvm::isa<LocalAddressSpace>(AS));
  ILGenFunction& F = AS.getFunction();
  if (indicator.isFunction()) return indicator.getBase().getAddressValue();

  ILBuilder& B = F.getBuilder();
  // The base variable's own symbol is preferred; without one, the symbol of the pointee type
  // describes the access.
  VAR* symbol = indicator.getAccessSymbol(F.getTypeConverter());
  const bool indexed = indicator.hasArrayIndication();
  llvm::SmallVector<VALUE*, 4> indexes, strides;
  // Joined subscripts may emit additions, and these must stand before the address operation that
  // uses them, so the indexes are collected first.
  if (indexed) indicator.collectArrayIndexes(F, indexes, strides);
  // A direct base is named by its symbol alone. Otherwise the address value is passed too, and the
  // symbol only tells which member or element is meant. In both cases an address without array
  // steps takes the simpler operation, because the symbol already accounts for the member
  // selections.
  if (indicator.isDirectBase())
    return B.emit(indexed ? B.createAAddr(symbol, strides, indexes, isVolatile) : B.createSAddr(symbol, isVolatile));
  VALUE* base = indicator.getBase().getAddressValue();
  return B.emit(indexed ? B.createATAddr(symbol, base, strides, indexes, isVolatile)
                        : B.createSTAddr(symbol, base, isVolatile));
}

}  // namespace simdgen::ilgen
