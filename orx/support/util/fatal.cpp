/*
 * Writes stop messages to stderr and then leaves the run. Each stop prints its line first and
 * hands a recovery value to jump_to_recovery_point, which long-jumps with it or turns it into an
 * exit status. Failed allocations, from the must_ wrappers or operator new, join that path through
 * fatal_out_of_memory, so callers of the wrappers need no null test.
 */
#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

std::jmp_buf run_jump_buffer;
bool run_jump_buffer_is_set = false;
void (*internal_error_observer)(const char*, int) = nullptr;
const char* GLOB_drv_name = "simdgen";
const char* fatal_input_name = nullptr;
bool restriction_names_input = false;

int exit_status_of(int recovery) {
  switch (recovery) {
    case RECOVERY_OPTION_ERROR:
    case RECOVERY_TERMINATED:
    case RECOVERY_RESTRICTION:
    case RECOVERY_INTERNAL_ERROR: return 1;
    case RECOVERY_WARNING_STATUS: return 2;
    case RECOVERY_FATAL: return 3;
    // RECOVERY_LIMIT lands here, so a limit stop without a recovery point exits with 255.
    default: return 255;
  }
}

void jump_to_recovery_point(recovery_value value) {
  // The function that called setjmp must still be active; clear the flag before it returns.
  if (run_jump_buffer_is_set) std::longjmp(run_jump_buffer, value);
  std::exit(exit_status_of(value));
}

// Leaves the line open; the caller must end it.
void print_message_partial(const char* text) { fprintf(stderr, "%s: %s", GLOB_drv_name, text); }

void print_message(const char* text) { fprintf(stderr, "%s: %s\n", GLOB_drv_name, text); }

void print_message_arg(const char* text, const char* argument) {
  fprintf(stderr, "%s: %s %s\n", GLOB_drv_name, text, argument);
}

void print_message_args2(const char* text, const char* first, const char* second) {
  fprintf(stderr, "%s: %s %s %s\n", GLOB_drv_name, text, first, second);
}

void fatal_exit(const char* message, const char* operation, const char* detail, int error_number) {
  fprintf(stderr, "%s:   Fatal: %s: %s", GLOB_drv_name, message, operation);
  // Only NO_ERRNO leaves this part out; an error number of 0 is printed.
  if (error_number != NO_ERRNO) fprintf(stderr, " (errno=%d)", error_number);
  if (detail) fprintf(stderr, ": %s", detail);
  fputc('\n', stderr);
  jump_to_recovery_point(RECOVERY_FATAL);
}

void fatal_out_of_memory(const char* operation) {
  fatal_exit("Insufficient memory was available.", operation, fatal_input_name, NO_ERRNO);
}

void install_out_of_memory_handler() {
  // The handler must not return, since operator new would call it again and retry forever.
  std::set_new_handler([] { fatal_out_of_memory("new"); });
}

void limit_exit(const char* text) {
  print_message_arg("Limit:", text);
  jump_to_recovery_point(RECOVERY_LIMIT);
}

void restriction_exit(const char* text) {
  // The input comes before the program name, as in "a.c: simdgen: Restriction: text".
  if (restriction_names_input && fatal_input_name) fprintf(stderr, "%s: ", fatal_input_name);
  print_message_arg("Restriction:", text);
  jump_to_recovery_point(RECOVERY_RESTRICTION);
}

void internal_error_exit(const char* text) {
  print_message_arg("Internal Error:", text);
  jump_to_recovery_point(RECOVERY_INTERNAL_ERROR);
}

void internal_error(const char* text, int line, const char* file) {
  if (text)
    print_message_arg("Internal Error:", text);
  else
    print_message("Internal Error.");
  // Runs before the jump, which does not come back here.
  if (internal_error_observer) internal_error_observer(file, line);
  jump_to_recovery_point(RECOVERY_INTERNAL_ERROR);
}

template <class T>
static T* checked(T* block, const char* operation) {
  // Null always counts as exhaustion, even if the library returns it for a size of zero.
  if (!block) fatal_out_of_memory(operation);
  return block;
}

void* must_calloc(size_t count, size_t size) { return checked(calloc(count, size), "calloc"); }
void* must_malloc(size_t size) { return checked(malloc(size), "malloc"); }
void* must_realloc(void* block, size_t size) { return checked(realloc(block, size), "realloc"); }
char* must_strdup(const char* text) { return checked(strdup(text), "strdup"); }
void free_if_set(void* block) {
  if (block) free(block);
}
