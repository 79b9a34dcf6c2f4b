// How the LLVM side of the program stops.
#pragma once

#include <string>

namespace simdgen {

enum class ErrorCategory { Fatal, Internal, Abnormal };

// The address that a request for a bug report names; null for none.
void setReportAddress(const char* Address);

// Sees what a report of a broken assumption carries before the fixed text is written. The program installs none, so
// its users never see the check's text; tests use one to tell the checks apart.
using InternalErrorObserver = void (*)(const char* Message, const char* File, const char* Function, unsigned Line);
void setInternalErrorObserver(InternalErrorObserver Callback);

// A broken assumption. The user sees only a fixed text (and the stack trace under --dump-err-stack-trace).
[[noreturn]] void reportInternalError(const char* Message, const char* File, const char* Function, unsigned Line);

// Writes the message as it stands, line ends included, and ends with status 1.
[[noreturn]] void reportFatalError(const std::string& Message);

[[noreturn]] void Terminate(ErrorCategory Category);

// Makes --dump-err-stack-trace serve the back end's internal errors too.
void traceBackEndErrorsOnRequest();

void flushAllStreams();

// A write to a closed pipe ends the program with status 74, once LLVM's signal handlers are in place.
void exitOnBrokenPipe();

}  // namespace simdgen

#define SIMDGEN_INTERNAL_ERROR(Message) ::simdgen::reportInternalError(Message, __FILE__, __func__, __LINE__)
#define SIMDGEN_ASSERT(Condition) ((Condition) ? void() : SIMDGEN_INTERNAL_ERROR("Assertion \"" #Condition "\""))
// For a check whose message names the condition in the IL core's own terms rather than as it is written here.
#define SIMDGEN_ASSERT_AS(Condition, Text) ((Condition) ? void() : SIMDGEN_INTERNAL_ERROR("Assertion \"" Text "\""))
