/*
 * Ends work that cannot go on: the report functions print their message, flush the streams and
 * call Terminate, which leaves through the recovery point of the error's category. The report
 * address, the observer and the stack trace option are shared by the whole process. A closed
 * output pipe takes its own way out, by an exit.
 */
#include "simdgen/Backend/Error.h"

#include <csignal>

#include "llvm/Support/Signals.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Option.h"
#include "util/fatal.h"

namespace simdgen {

static option::internal<bool> DumpErrStackTrace("dump-err-stack-trace",
                                                llvm::cl::desc("Dump stack trace when error occures"));

static const char* ReportAddress = nullptr;
static InternalErrorObserver Observer = nullptr;

// Only the pointer is kept, so the text must outlive later reports. Null leaves the address out of
// the message.
void setReportAddress(const char* Address) { ReportAddress = Address; }
void setInternalErrorObserver(InternalErrorObserver Callback) { Observer = Callback; }

void flushAllStreams() {
  indentedDbgs().flush();
  llvm::errs().flush();
  llvm::outs().flush();
}

void reportInternalError(const char* Message, const char* File, const char* Function, unsigned Line) {
  flushAllStreams();
  // The observer runs before the report is printed, so one that does not return suppresses it.
  if (Observer) Observer(Message, File, Function, Line);
  llvm::errs() << "Internal error occures.\nPLEASE submit a bug report";
  if (ReportAddress) llvm::errs() << " to " << ReportAddress;
  llvm::errs() << " and include the reproducible environment.\n";
  flushAllStreams();
  Terminate(ErrorCategory::Internal);
}

void reportFatalError(const std::string& Message) {
  // The message is printed as it is, so a line end has to come from the caller.
  llvm::errs() << Message;
  flushAllStreams();
  Terminate(ErrorCategory::Fatal);
}

void Terminate(ErrorCategory Category) {
  flushAllStreams();
  if (DumpErrStackTrace) llvm::sys::PrintStackTrace(llvm::errs());
  // The cases have no break because each is left through its jump.
  switch (Category) {
    case ErrorCategory::Fatal: jump_to_recovery_point(RECOVERY_TERMINATED);
    case ErrorCategory::Internal: jump_to_recovery_point(RECOVERY_INTERNAL_ERROR);
    case ErrorCategory::Abnormal: jump_to_recovery_point(RECOVERY_ABNORMAL);
  }
  SIMDGEN_INTERNAL_ERROR("Unknown error category");
}

// LLVM's handler for a closed pipe exits with status 74. The exit flushes what the output streams still hold into the
// same pipe, and the second signal would kill the process after all: it is ignored from the first on.
static void endOnBrokenPipe() {
  signal(SIGPIPE, SIG_IGN);
  llvm::sys::DefaultOneShotPipeSignalHandler();
}

void exitOnBrokenPipe() { llvm::sys::SetOneShotPipeSignalFunction(endOnBrokenPipe); }

// The option is read here and not when an error occurs, so the call has to come after the command
// line is parsed.
void traceBackEndErrorsOnRequest() {
  if (!DumpErrStackTrace) return;
  internal_error_observer = [](const char* File, int Line) {
    llvm::errs() << File << ':' << Line << '\n';
    llvm::sys::PrintStackTrace(llvm::errs());
  };
}

}  // namespace simdgen
