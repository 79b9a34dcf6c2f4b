#include "HandleLLVM/MetadataFirst.h"

#include <gtest/gtest.h>

#include "llvm/Support/MemoryBuffer.h"

using simdgen::MetadataFirst;

namespace {

struct Case {
  const char* Text;
  const char* Moved;  // null when the text stays as it is
};

// The tail moves before the first function, and only when each of its lines defines a node or is empty.
const Case Cases[] = {
    {"@g = global i32 0\ndefine void @f() {\n  ret void, !dbg !1\n}\n\n!0 = !{}\n!llvm.x = !{!0}\n",
     "@g = global i32 0\n\n!0 = !{}\n!llvm.x = !{!0}\ndefine void @f() {\n  ret void, !dbg !1\n}\n"},
    {"define void @f() {\n  ret void\n}\n!0 = !{}\n", "!0 = !{}\ndefine void @f() {\n  ret void\n}\n"},
    // A line of another kind ends the tail.
    {"define void @f() {\n  ret void\n}\n!0 = !{}\n; comment\n!1 = !{}\n",
     "!1 = !{}\ndefine void @f() {\n  ret void\n}\n!0 = !{}\n; comment\n"},
    {"define void @f() {\n  ret void\n}\n!0 = !{}\n!{}\n", nullptr},
    // No function, nothing after the functions, metadata only before them, or an unended last line.
    {"@g = global i32 0\n!0 = !{}\n", nullptr},
    {"define void @f() {\n  ret void\n}\n", nullptr},
    {"!0 = !{}\ndefine void @f() {\n  ret void\n}\n", nullptr},
    {"define void @f() {\n  ret void\n}\n!0 = !{}", nullptr},
};

TEST(MetadataFirst, MovesOnlyATailOfDefinitions) {
  for (const Case& c : Cases) {
    const std::unique_ptr<llvm::MemoryBuffer> text = llvm::MemoryBuffer::getMemBuffer(c.Text, "text.ll");
    const MetadataFirst order(text->getBuffer());
    ASSERT_EQ(order.movesAnything(), c.Moved != nullptr) << c.Text;
    if (!c.Moved) continue;
    const std::unique_ptr<llvm::WritableMemoryBuffer> moved = order.apply(*text);
    EXPECT_EQ(moved->getMemBufferRef().getBuffer(), c.Moved);
    EXPECT_EQ(moved->getBufferIdentifier(), "text.ll");
    EXPECT_EQ(*moved->getBufferEnd(), '\0');
    order.undo(*moved);
    EXPECT_EQ(moved->getMemBufferRef().getBuffer(), c.Text);
  }
}

}  // namespace
