#include <gtest/gtest.h>

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/pack.h"
#include "symtab/var.h"
#include "with_controller.h"
#include "internal_errors.h"

using namespace simdgen::ilgen;

namespace {

class Converter : public WithModuleGeneratorTest {
 protected:
  Converter() : WithModuleGeneratorTest(/*signedDefault=*/false) {}
  llvm::Type* i(unsigned width) { return llvm::IntegerType::get(Context, width); }
  const ScalarLayout& scalar(llvm::Type* type, bool isSigned) {
    return llvm::cast<ScalarLayout>(Types->getLayout(type, isSigned));
  }
};

TEST(IntegerWidths, PromoteAndDivide) {
  const struct { unsigned Width, Promoted, Piece; } rows[] = {
      {1, 8, 0},    {7, 8, 0},    {8, 8, 8},    {9, 16, 8},   {16, 16, 16}, {24, 32, 16},  {33, 64, 32},
      {40, 64, 32}, {48, 64, 32}, {56, 64, 32}, {64, 64, 64}, {72, 0, 64},  {128, 0, 64},
  };
  for (const auto& row : rows) {
    if (row.Promoted) EXPECT_EQ(promoteIntegerWidth(row.Width), row.Promoted) << row.Width;
    if (row.Piece) EXPECT_EQ(getDivideWidth(row.Width), row.Piece) << row.Width;
  }
  showInternalErrorMessages();
  EXPECT_DEATH(promoteIntegerWidth(65), "Bitwidth for integer is over 64 bit");
  EXPECT_DEATH(getDivideWidth(7), "Width cannot be divided into the orx data types");
}

// Two tables of integers, one per signedness; i1 is the signed 32-bit integer whichever is asked for.
TEST_F(Converter, SignednessTables) {
  const DataLayout& plain = Types->getLayout(i(32));
  EXPECT_EQ(&plain, &Types->getLayout(i(32), false));
  EXPECT_EQ(Types->getSymbolFor(plain), Types->getSymbolForType(i(32)));
  const ScalarLayout& sign = scalar(i(32), true);
  EXPECT_NE(&sign, &plain);
  EXPECT_NE(Types->getSymbolFor(sign), Types->getSymbolFor(plain));
  EXPECT_EQ(sign.getDataType(), simdgen::makeSigned(32));
  EXPECT_EQ(llvm::cast<ScalarLayout>(plain).getDataType(), simdgen::makeUnsigned(32));

  EXPECT_EQ(&scalar(i(1), true), &scalar(i(1), false));
  EXPECT_EQ(scalar(i(1), false).getDataType(), simdgen::makeSigned(32));
  EXPECT_EQ(scalar(i(7), true).getDataType(), simdgen::makeSigned(8));
  EXPECT_EQ(scalar(i(33), false).getDataType(), simdgen::makeUnsigned(64));
  EXPECT_EQ(Types->getDataTypeSymbol(simdgen::makeSigned(32)), Types->getSymbolFor(sign));
  EXPECT_EQ(Types->getDataTypeSymbol(simdgen::makePointer()), Types->getSymbolFor(Types->getVoidPointerLayout()));
  EXPECT_EQ(&Types->getBoolLayout(), &scalar(i(1), true));
  EXPECT_EQ(&Types->getSigned64Layout(), &scalar(i(64), true));

  // Members take the default signedness whatever the outer request.
  const auto& members = llvm::cast<CompositeLayout>(
      Types->getLayout(llvm::StructType::get(Context, llvm::ArrayRef<llvm::Type*>{i(32)}), true));
  EXPECT_EQ(&members.getElement(0), &plain);
}

// A wide integer is packed pieces; only the top one carries the sign.
TEST_F(Converter, WideIntegers) {
  const auto& wide = llvm::cast<CompositeLayout>(Types->getLayout(i(128), true));
  EXPECT_TRUE(wide.isPacked());
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(&wide.getElement(0), &Types->getIntegerLayout(64, false));
  EXPECT_EQ(&wide.getElement(1), &Types->getIntegerLayout(64, true));
  const auto& plain = llvm::cast<CompositeLayout>(Types->getLayout(i(128), false));
  EXPECT_NE(&plain, &wide);
  EXPECT_EQ(&plain.getElement(1), &Types->getIntegerLayout(64, false));
  EXPECT_EQ(wide.getByteWidth(), 16u);
  EXPECT_DEATH(Types->getLayout(i(65)), "Unsupported llvm-ir is found!\n(.*\n)*i65");
}

TEST_F(Converter, RecursionAndRefusals) {
  auto* node = llvm::StructType::create(Context, "node");
  llvm::Type* link = node->getPointerTo();
  node->setBody({i(32), link});
  const auto& record = llvm::cast<CompositeLayout>(Types->getLayout(node));
  EXPECT_EQ(llvm::cast<PointerLayout>(record.getElement(1)).getPointedLayout(), &record);
  EXPECT_EQ(&Types->getLayout(link), &record.getElement(1));

  auto* function = llvm::FunctionType::get(i(32), {i(32)}, false);
  const auto& code = llvm::cast<PointerLayout>(Types->getLayout(function->getPointerTo()));
  EXPECT_EQ(code.getPointedLayout(), &Types->getLayout(function));
  EXPECT_TRUE(llvm::cast<PointerLayout>(Types->getLayout(function)).isFunction());

  const auto& empty = llvm::cast<SequenceLayout>(Types->getLayout(llvm::ArrayType::get(i(32), 0)));
  EXPECT_EQ(constant::getAsInteger(empty.getLowerBound()), 0);
  EXPECT_EQ(constant::getAsInteger(empty.getUpperBound()), -1);

  EXPECT_EQ(&Types->getTypeInfoFor(llvm::Type::getVoidTy(Context)),
            &Types->getTypeInfoFor(llvm::Type::getVoidTy(Context)));
  showInternalErrorMessages();
  auto* vector = llvm::FixedVectorType::get(i(32), 4);
  EXPECT_DEATH(Types->getLayout(llvm::StructType::get(Context, llvm::ArrayRef<llvm::Type*>{vector})),
               "Unavailable situation found!!");
  EXPECT_DEATH(Types->getLayout(llvm::Type::getX86_FP80Ty(Context)), "Unknown floating point type found.");
  EXPECT_DEATH(Types->getDataTypeSymbol(simdgen::DataType()), "ty.isScalar()");
}

// Records the order in which the objects become complete, by the depth of their records.
struct CompletionOrder : SymbolInfoBuildObserver {
  void notifyCreated(SymbolInfoBuilder&, const DataLayout&, SymbolInfo&) override { ++created; }
  void notifyPointer(SymbolInfoBuilder&, const DataLayout&, SymbolInfo& info) override {
    unsigned depth = 0;
    for (const sym_info* up = info.getInfo()->parent; up; up = up->parent) ++depth;
    depths.push_back(depth);
  }
  unsigned created = 0;
  std::vector<unsigned> depths;
};

// A holder that names a top symbol as it is told and a member after its record, and counts the hooks it hears.
struct NamedHolder : SymbolHolderTraits<NamedHolder> {
  NamedHolder(std::string user, std::string name) : User(std::move(user)), Name(std::move(name)) {}
  void setSymbolName(VAR* symbol, const SymbolBuilder<NamedHolder>& builder) {
    if (!builder.hasTop())
      simdgen::setVarName(symbol, llvm::StringRef(User), Name);
    else
      nameMemberAfterParent(symbol, builder.getParent(), builder.getMemberIndex());
  }
  void visitScalarSymbol(const DataLayout&, VAR*) { ++Scalars; }
  void visitRecordSymbol(const DataLayout&, VAR*) { ++Records; }
  void postVisit(const DataLayout&, VAR*) { ++Visits; }
  std::string User, Name;
  unsigned Scalars = 0, Records = 0, Visits = 0;
};

// A build for one test: the holder and its builder.
struct Named {
  Named(std::string user, std::string name) : Holder(std::move(user), std::move(name)) {}
  NamedHolder Holder;
  SymbolBuilder<NamedHolder> Builder{Holder};
};

// The tree of a layout: an array is one symbol with the array's size and a dimension per level, a record's members
// sit at their own offsets chained from it, and an array of records lays the members out once.
TEST_F(Converter, SymbolTreesTakeTheShapeOfTheLayout) {
  llvm::Type* i16 = i(16);
  VAR* grid = Named("g", "V.g")
                  .Builder.createType(Types->getLayout(llvm::ArrayType::get(llvm::ArrayType::get(i16, 4), 3)), "g");
  EXPECT_EQ(grid->size, 24u);
  EXPECT_EQ(grid->esize, 2u);
  ASSERT_EQ(grid->dinfo_count, 2);
  EXPECT_EQ(CONST_Int_Value(grid->dinfo[0].ubound), 2);
  EXPECT_EQ(CONST_Int_Value(grid->dinfo[1].ubound), 3);
  EXPECT_EQ(grid->pack->vars, grid);

  llvm::Type* pair = llvm::StructType::get(Context, {i(8), i(32)});
  llvm::Type* outer = llvm::StructType::get(Context, {i(64), llvm::ArrayType::get(pair, 5), i(16)});
  VAR* record = Named("r", "V.r").Builder.createType(Types->getLayout(outer), "r");
  EXPECT_EQ(record->size, 56u);
  VAR* array = simdgen::getRecordChild(record, 1);
  EXPECT_EQ(array->offset, 8);
  EXPECT_EQ(array->size, 40u);
  EXPECT_EQ(array->dinfo_count, 1);
  EXPECT_EQ(simdgen::getRecordChild(array, 1)->offset, 12);
  EXPECT_EQ(simdgen::getRecordChild(array, 2), nullptr);
  EXPECT_EQ(simdgen::getRecordChild(record, 2)->offset, 48);
  EXPECT_EQ(simdgen::getRecordChild(record, 2)->parent, record);
  EXPECT_EQ(simdgen::getRecordChild(record, 2)->pack, record->pack);
  EXPECT_EQ(Named("e", "V.e").Builder.createType(Types->getLayout(llvm::StructType::get(Context)), "e")->members,
            nullptr);
}

// A holder names every symbol that the builder makes for it, the top one first, before the builder holds it.
struct RecordingHolder : SymbolHolderTraits<RecordingHolder> {
  void setSymbolName(VAR* variable, const SymbolBuilder<RecordingHolder>& builder) {
    simdgen::setVarName(variable, llvm::StringRef("n"), builder.hasTop() ? "member" : "top");
    Seen.push_back(builder.hasTop());
  }
  std::vector<bool> Seen;
};

TEST_F(Converter, AHolderNamesTheSymbolsOfItsVariable) {
  RecordingHolder holder;
  llvm::Type* pair = llvm::StructType::get(Context, {i(8), i(32)});
  SymbolBuilder<RecordingHolder> builder(holder);
  VAR* record = builder.createVariable(Types->getLayout(pair), "p", 1, ALLOC_STATIC, LINFO_EXTERN);
  EXPECT_EQ(holder.Seen, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(builder.hasTop()) << "a builder is reset after each variable";
  EXPECT_EQ(builder.getParent(), nullptr);
  EXPECT_STREQ(record->name.c_str(), "top");
  EXPECT_STREQ(simdgen::getRecordChild(record, 1)->name.c_str(), "member");
  EXPECT_EQ(record->pack->align.modulus, 4);

  // Members are named after their records, nested ones too; the hooks hear of every scalar, record and visit.
  Named named("s", "V.s");
  llvm::Type* outer = llvm::StructType::get(Context, {pair, i(16)});
  VAR* top = named.Builder.createVariable(Types->getLayout(outer), "s", 1, ALLOC_STATIC, LINFO_EXTERN);
  EXPECT_STREQ(simdgen::getRecordChild(simdgen::getRecordChild(top, 0), 1)->name.c_str(), "V.s.elem0.elem1");
  EXPECT_STREQ(simdgen::getRecordChild(top, 1)->user_defined_name.c_str(), "s.elem1");
  EXPECT_EQ(named.Holder.Scalars, 3u);
  EXPECT_EQ(named.Holder.Records, 2u);
  EXPECT_EQ(named.Holder.Visits, 5u);

  showInternalErrorMessages();
  EXPECT_DEATH(nameMemberAfterParent(top, nullptr, 0), "Unexptected VAR found");
}

// Unnamed structures take the counter in the order of their first request, over the whole run; a second request
// reuses the symbol, and a pointer's name takes a number of its own for its element.
TEST_F(Converter, UnnamedTypesAreNumberedOnce) {
  auto number = [&](llvm::Type* type) {
    const std::string name = Types->getSymbolFor(Types->getLayout(type))->pack->name;
    return std::stoul(name.substr(name.rfind('.') + 1));
  };
  auto* first = llvm::StructType::get(Context, {i(8), i(16)});
  auto* second = llvm::StructType::get(Context, {i(16), i(8)});
  const unsigned long n = number(first);
  EXPECT_EQ(number(second), n + 1);
  EXPECT_EQ(number(first), n);
  EXPECT_EQ(number(first->getPointerTo()), n + 2);
  EXPECT_STREQ(Types->getSymbolFor(Types->getVoidPointerLayout())->pack->name, "T.pointer.void");
}

TEST_F(Converter, SymbolInformationFollowsTheMembers) {
  auto* inner = llvm::StructType::get(Context, {i(8), llvm::Type::getDoubleTy(Context)});
  auto* outer = llvm::StructType::get(Context, {i(32), inner});
  const DataLayout& layout = Types->getLayout(outer);
  const sym_info* record = Types->getSymbolFor(layout)->info;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, SYM_TYPE_STRUCT);
  const sym_info* first = record->first_member;
  ASSERT_NE(first, nullptr);
  const sym_info* second = first->next_member;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->parent, record);
  EXPECT_EQ(second->parent, record);
  EXPECT_EQ(second->next_member, nullptr);
  ASSERT_NE(second->first_member, nullptr);
  EXPECT_EQ(second->first_member->parent, second);
  EXPECT_NE(second->first_member->next_member, nullptr);
  // A member's type is the type converter's own information of the member's type.
  EXPECT_EQ(&SymbolInfo::getWrapper(first).getTypeInfo(), &Types->getTypeInfoFor(i(32)));

  // An array of records has the record's members; the observer sees the innermost members complete first.
  auto* array = llvm::ArrayType::get(outer, 10);
  const DataLayout& arrayLayout = Types->getLayout(array);
  VAR* variable = Named("table", "V.table").Builder.createType(arrayLayout, "table");
  SymbolInfoList infos;
  CompletionOrder order;
  SymbolInfoBuilder(infos, Types->getTypeInfoMaker(), &order).registerVariable(array, arrayLayout, variable);
  EXPECT_EQ(variable->info->kind, SYM_ARRAY);
  EXPECT_EQ(order.created, 5u);
  EXPECT_EQ(order.depths, (std::vector<unsigned>{1, 2, 2, 1, 0}));

  // A wide integer's members are its pieces, each an integer of its own width; an i32 has none.
  const sym_info* wide = Types->getSymbolFor(Types->getLayout(i(96)))->info;
  EXPECT_EQ(wide->kind, SYM_TYPE_STRUCT);
  ASSERT_NE(wide->first_member, nullptr);
  EXPECT_EQ(SymbolInfo::getWrapper(wide->first_member).getTypeInfo().getType(), i(64));
  EXPECT_EQ(SymbolInfo::getWrapper(wide->first_member->next_member).getTypeInfo().getType(), i(32));
  EXPECT_EQ(Types->getSymbolFor(Types->getLayout(i(32)))->info->first_member, nullptr);
  // The kind of a type's information comes from the LLVM type: an integer of a width that the IL lacks is a record,
  // also where its layout is one scalar.
  const std::pair<llvm::Type*, sym_info_kind> kinds[] = {
      {i(1), SYM_TYPE_STRUCT}, {i(7), SYM_TYPE_STRUCT}, {i(24), SYM_TYPE_STRUCT}, {i(64), SYM_TYPE_SCALAR},
      {llvm::Type::getFloatTy(Context), SYM_TYPE_SCALAR}, {i(8)->getPointerTo(), SYM_TYPE_SCALAR},
      {array, SYM_TYPE_ARRAY}, {inner, SYM_TYPE_STRUCT},
  };
  for (const auto& [type, kind] : kinds) EXPECT_EQ(Types->getSymbolFor(Types->getLayout(type))->info->kind, kind);

  // A variable of the back end's own is described but never handed back; it cannot stand for an array.
  VAR* own =
      Named("own", "V.own").Builder.createScalar(Types->getLayout(i(32), true), simdgen::makeSigned(32), 4, 0, 4, 0);
  EXPECT_EQ(own->size, 4u);
  EXPECT_STREQ(own->name.c_str(), "V.own");
  showInternalErrorMessages();
  EXPECT_DEATH(Named("r", "V.r").Builder.createScalar(Types->getLayout(inner), simdgen::makeSigned(32), 4, 0, 4, 0),
               "layout.isScalar\\(\\)");
  const InternalVariableInfo internal(Types->getTypeInfoFor(i(32)), own);
  EXPECT_EQ(own->info->kind, SYM_INTERNAL_SCALAR);
  EXPECT_EQ(internal.getCorrepondSymbol(), own);
  showInternalErrorMessages();
  EXPECT_DEATH(SymbolInfo::getWrapper(own->info), "Unavailable situation found!!");
  EXPECT_DEATH(InternalVariableInfo(Types->getTypeInfoFor(array), own), "Unexpected layout found");
  EXPECT_DEATH(SymbolInfo::getWrapper(first).setField(SymbolInfo::getWrapper(second)), "getTypeInfo\\(\\).isScalar");
  EXPECT_DEATH(Types->getTypeInfoFor(i(32)).setField(SymbolInfo::getWrapper(second)), "Assertion \"!isScalar\\(\\)\"");

  // A routine is described without members or an intrinsic number, and stands for no variable.
  auto* signature = llvm::FunctionType::get(llvm::Type::getVoidTy(Context), false);
  RDECL* routine = simdgen::createRoutineDeclaration("f", "f");
  SymbolInfoList routines;
  CompletionOrder seen;
  SymbolInfoBuilder(routines, Types->getTypeInfoMaker(), &seen)
      .registerRoutine(signature, Types->getLayout(signature->getPointerTo()), 0, routine);
  ASSERT_EQ(routines.size(), 1u);
  const SymbolInfo& described = SymbolInfo::getWrapper(routine->info);
  EXPECT_EQ(&described, routines.front().get());
  EXPECT_TRUE(described.isRoutine());
  EXPECT_EQ(routine->info->intrinsic, 0);
  EXPECT_EQ(routine->info->first_member, nullptr);
  EXPECT_EQ(&described.getTypeInfo(), &Types->getTypeInfoFor(signature));
  EXPECT_EQ(seen.created, 1u);
  EXPECT_DEATH(described.getCorrepondSymbol(), "Unknown symbol info kind found.");
  EXPECT_DEATH(routines.front()->setField(SymbolInfo::getWrapper(second)), "Symbol info has no field.");
}

}  // namespace
