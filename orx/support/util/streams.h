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

// A failed write stays in the stream's error flag, which is looked at when the file is closed.
inline void asm_write(std::string_view text) {
  if (asm_capture_text)
    asm_capture_text->append(text);
  else if (asm_output_file)
    fwrite(text.data(), 1, text.size(), asm_output_file);
}
