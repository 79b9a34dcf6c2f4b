// The ways in which the back end stops. Each prints one line and leaves through the recovery point of main().
#pragma once

#include <csetjmp>
#include <cstddef>

// What a long jump to the recovery point carries.
enum recovery_value {
  RECOVERY_OPTION_ERROR = 1,
  RECOVERY_TERMINATED = 2,
  RECOVERY_WARNING_STATUS = 3,
  RECOVERY_FATAL = 4,
  RECOVERY_LIMIT = 5,
  RECOVERY_RESTRICTION = 8,
  RECOVERY_INTERNAL_ERROR = 9,
  RECOVERY_ABNORMAL = 10,
};

extern std::jmp_buf run_jump_buffer;
// Set by the program that has planted run_jump_buffer; without it a stop exits directly, with the same status.
extern bool run_jump_buffer_is_set;
// Called, when set, just before an internal error leaves: the place of the failed check.
extern void (*internal_error_observer)(const char* file, int line);

// The program name that begins every message.
extern const char* GLOB_drv_name;
// The input being compiled, which running out of memory names; null before it is known.
extern const char* fatal_input_name;
// Whether a restriction's line begins with that input: a compiler of sources that a build runs by the hundred names
// the one that it refused.
extern bool restriction_names_input;

int exit_status_of(int recovery);
[[noreturn]] void jump_to_recovery_point(recovery_value value);

void print_message_partial(const char* text);
void print_message(const char* text);
void print_message_arg(const char* text, const char* argument);
void print_message_args2(const char* text, const char* first, const char* second);

constexpr int NO_ERRNO = -1;

[[noreturn]] void fatal_exit(const char* message, const char* operation, const char* detail, int error_number);
[[noreturn]] void fatal_out_of_memory(const char* operation);
// From here on, an operator new that finds no memory ends the run as a failed malloc does, with the input named,
// rather than with an exception that nothing catches.
void install_out_of_memory_handler();
[[noreturn]] void limit_exit(const char* text);
[[noreturn]] void restriction_exit(const char* text);
[[noreturn]] void internal_error_exit(const char* text);

// A broken assumption. `text` may be null; the place defaults to the caller's.
[[noreturn]] void internal_error(const char* text, int line = __builtin_LINE(), const char* file = __builtin_FILE());

// Marks a place where a consistency condition failed but compilation can safely go on.
inline void internal_check(const char* /*text*/, int /*line*/ = __builtin_LINE(),
                           const char* /*file*/ = __builtin_FILE()) {}

inline void require(bool condition, const char* text = nullptr, int line = __builtin_LINE(),
                    const char* file = __builtin_FILE()) {
  if (!condition) internal_error(text, line, file);
}

// Heap memory outside the pools; exhaustion is fatal.
void* must_calloc(size_t count, size_t size);
void* must_malloc(size_t size);
void* must_realloc(void* block, size_t size);
char* must_strdup(const char* text);
void free_if_set(void* block);
