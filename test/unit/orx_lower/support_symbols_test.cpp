#include "il1/support_symbols.h"

#include "../orx_ir/symbol_fixture.h"

namespace {

using SupportSymbols = SymbolFixture;

TEST_F(SupportSymbols, AStringLiteralOutlivesItsRoutine) {
  open_routine();
  const VAR* var = IL1_Pack_String_Literal("a\xff");
  EXPECT_EQ(current_pool_level, ROUTINE_LEVEL);
  open_routine();
  EXPECT_EQ(var->pack->level, MODULE_LEVEL);
  EXPECT_EQ(var->pack->name, ".LP.__string." + std::to_string(IL1_Next_String_Number() - 1));
  ASSERT_EQ(var->pack->init_count, 3u);
  EXPECT_TRUE(CONST_Is_Int(var->pack->init_items[1].data, -1));
  EXPECT_TRUE(CONST_Is_Int(var->pack->init_items[2].data, 0));

  EXPECT_STREQ(IL1_Pack_String_Literal("0123456789abcd")->user_defined_name, "\"0123456789abcd\"");
  EXPECT_STREQ(IL1_Pack_String_Literal("0123456789abcdefgh")->user_defined_name, "\"0123456789abcdef...\"");
}

TEST_F(SupportSymbols, TheParameterAreaTakesNoRoomInTheFrame) {
  scoped_value name(GLOB_routine_name, "f");
  scoped_value save_area(PHASE2_register_save_area_size, 176);
  open_routine();
  const VAR* area = IL1_Pack_Parameter_Area(3);
  PACK_Mark_Seen(area->pack, true);
  PACK_Layout_Level(true);
  EXPECT_EQ(area->pack->offset, 176);
  EXPECT_EQ(routine_frame.offset, 0);
  EXPECT_STREQ(IL1_Pack_F128_Half(area, F128_LOWER)->name, "V.ParameterArea.f.lower");
}

}  // namespace
