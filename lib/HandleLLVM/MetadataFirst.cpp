#include "HandleLLVM/MetadataFirst.h"

#include <algorithm>
#include <cstring>

#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace llvm;

namespace simdgen {

namespace {

bool isNameCharacter(char c) { return isAlnum(c) || c == '-' || c == '$' || c == '.' || c == '_' || c == '\\'; }

// "!12 = ..." or "!llvm.dbg.cu = ...", as LLVM writes each node on a line of its own.
bool definesNode(StringRef line) {
  if (!line.consume_front("!")) return false;
  const StringRef name = line.take_while(isNameCharacter);
  return !name.empty() && line.drop_front(name.size()).startswith(" = ");
}

bool isBlank(StringRef line) { return line.trim().empty(); }

// Where the line that ends at `end` starts.
size_t lineStart(StringRef text, size_t end) {
  const void* newline = memrchr(text.data(), '\n', end);
  return newline ? static_cast<const char*>(newline) - text.data() + 1 : 0;
}

size_t findFirstFunction(StringRef text) {
  constexpr StringRef Define = "define ";
  if (text.startswith(Define)) return 0;
  const size_t newline = text.find(("\n" + Define).str());
  return newline == StringRef::npos ? newline : newline + 1;
}

}  // namespace

// The tail is found from the end, so that only its own lines are looked at.
MetadataFirst::MetadataFirst(StringRef text) {
  // The last line must end, or it would run into the first function's.
  if (!text.endswith("\n")) return;
  size_t tail = text.size();
  while (tail != 0) {
    const size_t start = lineStart(text, tail - 1);
    const StringRef line = text.slice(start, tail - 1);
    if (!definesNode(line) && !isBlank(line)) break;
    tail = start;
  }
  FirstFunction = findFirstFunction(text);
  if (FirstFunction != StringRef::npos && FirstFunction < tail && tail != text.size()) Tail = tail;
}

std::unique_ptr<WritableMemoryBuffer> MetadataFirst::apply(const MemoryBuffer& text) const {
  const StringRef all = text.getBuffer();
  std::unique_ptr<WritableMemoryBuffer> moved =
      WritableMemoryBuffer::getNewUninitMemBuffer(all.size(), text.getBufferIdentifier());
  char* out = moved->getBufferStart();
  for (StringRef piece : {all.take_front(FirstFunction), all.drop_front(Tail), all.slice(FirstFunction, Tail)}) {
    std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
  return moved;
}

void MetadataFirst::undo(WritableMemoryBuffer& moved) const {
  char* functions = moved.getBufferStart() + FirstFunction;
  std::rotate(functions, functions + (moved.getBufferSize() - Tail), moved.getBufferEnd());
}

}  // namespace simdgen
