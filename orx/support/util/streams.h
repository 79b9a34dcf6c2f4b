// The two streams that the back end writes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Diagnostics, traces and dumps: standard error unless a setting names a file.
inline FILE* info_output_file = stderr;

// The assembly output; null while none is open.
inline FILE* asm_output_file = nullptr;

// While text is captured for a caller that orders the lines later, the assembly goes to this string instead of the
// file. A capture appends straight to a string: going through a stream cost more than writing most instructions.
inline std::string* asm_capture_text = nullptr;

inline bool asm_output_is_open() { return asm_capture_text || asm_output_file; }

// Text for the file gathers here and goes out in large pieces: a call of fwrite for each line cost more than building
// most lines. Whatever writes to the file, moves in it, reads it back or closes it other than through `asm_write`
// calls `asm_flush` first.
struct pending_asm_text {
  std::string text;
  // A process that ends without closing the file still writes what it has, as the stream's own buffer would.
  ~pending_asm_text();
};
inline pending_asm_text asm_pending;
constexpr size_t ASM_PENDING_BYTES = 64 * 1024;

// A failed write stays in the stream's error flag, which is looked at when the file is closed.
inline void asm_flush() {
  if (asm_output_file && !asm_pending.text.empty())
    fwrite(asm_pending.text.data(), 1, asm_pending.text.size(), asm_output_file);
  asm_pending.text.clear();
}

inline pending_asm_text::~pending_asm_text() { asm_flush(); }

inline void asm_write(std::string_view text) {
  if (asm_capture_text) {
    asm_capture_text->append(text);
  } else if (asm_output_file == stdout) {
    // Listings and reports may go to standard output too: their text stays in order with the assembly.
    fwrite(text.data(), 1, text.size(), asm_output_file);
  } else if (asm_output_file) {
    asm_pending.text.append(text);
    if (asm_pending.text.size() >= ASM_PENDING_BYTES) asm_flush();
  }
}

// Where a line of assembly is put together: straight in the captured text or in the text pending for the file, which
// saves copying it there afterwards; else in `line`, which asm_end_line writes (to standard output, or nowhere while
// no output is open).
inline std::string& asm_line_text(std::string& line) {
  if (asm_capture_text) return *asm_capture_text;
  if (asm_output_file && asm_output_file != stdout) return asm_pending.text;
  return line;
}

inline void asm_end_line(const std::string& text, const std::string& line) {
  if (&text == &line)
    asm_write(line);
  else if (&text == &asm_pending.text && asm_pending.text.size() >= ASM_PENDING_BYTES)
    asm_flush();
}
