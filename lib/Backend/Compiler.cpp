/*
 * Takes the back end through one module as a chain of states. EmitDriver opens the module or a
 * routine, lets a callback generate its IL and then has it emitted, while ORXVectorizer carries
 * out the steps and asserts on Current that they come in order. The module comes first, then its
 * routines one at a time, then completion and shutdown. A single controller serves the whole
 * process and is reached through Get.
 */
#include "simdgen/Backend/Compiler.h"

#include <tuple>

#include "const/const.h"
#include "dump_graph/dump_graph.h"
#include "intrin/intrin.h"
#include "kit/startup.h"
#include "option/options.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "phase2/life_cycle.h"
#include "report/listing.h"
#include "report/report.h"
#include "simdgen/Backend/AsmText.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Version.h"
#include "symtab/routine_state.h"
#include "symtab/sym_info.h"
#include "util/fatal.h"

namespace simdgen {

static void trace(const char* Step) { SIMDGEN_DEBUG(indentedDbgs() << '\n' << Step << '\n'); }

// The headings of the two symbol dumps name a fixed place, the same in every build, so that dumps can be compared.
constexpr const char* SymbolDumpUnit = "lib/Backend/Compiler";
constexpr long ModuleSymbolDumpLine = 57, FunctionSymbolDumpLine = 107;

static void dumpSymbols(const char* Title, const char* Function, long Line) {
  fprintf(stderr, "[[%s @%s,%s,%ld ]]\n", Title, SymbolDumpUnit, Function, Line);
  dump_symbol_record();
}

ORXVectorizer* ORXVectorizer::Single = nullptr;

ORXVectorizer& ORXVectorizer::Get() {
  SIMDGEN_ASSERT(Single);
  return *Single;
}

// A second controller is refused until shutdownController has cleared the first.
void ORXVectorizer::Set(ORXVectorizer* Controller) {
  SIMDGEN_ASSERT(!Single);
  Single = Controller;
}

// The holder owns the controller; Single only points to it.
void installController(std::unique_ptr<ORXVectorizer>& Holder) {
  Holder = std::make_unique<ORXVectorizer>();
  ORXVectorizer::Set(Holder.get());
}

// An empty holder is accepted. A controller that was started must have reached CompleteAll, as
// shutdownImpl asserts it.
void shutdownController(std::unique_ptr<ORXVectorizer>& Holder) {
  ORXVectorizer::Single = nullptr;
  if (Holder && Holder->Current != ORXVectorizer::ShutDown) Holder->shutdownImpl();
  Holder.reset();
}

void setDriverName(const char* Name) { GLOB_drv_name = Name; }

// The C and C++ compilers name themselves with their release at the top of the assembly; simdgen, at its end.
static bool identifiesAtModuleBegin() { return program_is_c_compiler() || program_is_cxx_compiler(); }

// Runs when the first module begins, not when the controller is installed. The front end is
// started before the module is opened, and the shared constants and builtins are set up after
// that.
void ORXVectorizer::startLazy() {
  SIMDGEN_ASSERT(Current == ShutDown);
  Current = Started;
  kit::start_front_end(OPT_VAR_fsigned_char);
  begin_module();
  if (identifiesAtModuleBegin()) REPORT_Emit_Version_Ident(emitIdentDirective);
  CONST_Init_Shared();
  builtin_table_init();
}

void ORXVectorizer::beginModule() {
  trace("BEGIN MODULE");
  if (Current != Started) startLazy();
  Current = ProcessingModule;
}

// Writes the module's symbols but leaves the state at ProcessingModule, so that routines can
// follow.
void ORXVectorizer::emitModule() {
  trace("EMIT MODULE ASSEMBLY");
  SIMDGEN_ASSERT(Current == ProcessingModule);
  if (P1OPT_show_file_scope_symtab) dumpSymbols("Module Symbols", "emitModule", ModuleSymbolDumpLine);
  PHASE2_Output_Module_Symbols();
}

// The caller sets both GLOB names beforehand, as they are printed here. Routines do not nest: the
// state must be ProcessingModule, which a routine in progress has replaced.
void ORXVectorizer::beginFunctionILGen() {
  SIMDGEN_ASSERT(Current == ProcessingModule);
  trace("BEGIN FUNCTION");
  // Under -v the names are part of the program's messages; otherwise only a trace shows them.
  llvm::raw_ostream& Names = GLOB_verbose_mode ? indentedErrs() : indentedDbgs();
  if (GLOB_verbose_mode || debugEnabled) Names << "Compiling: " << GLOB_demangled_routine_name << '\n';
  if (debugEnabled) Names << "Mangled:   " << GLOB_routine_name << '\n';
  Current = ProcessingFunction;
  // The routine starts with the settings in force for the module, whatever opening it does to them.
  auto Nine = std::tie(P2OPT_opt_level, P2OPT_suppress_vector, P3OPT_compact, P3OPT_constrain_in_sequence,
                       P3OPT_max_trace_length, P3OPT_trace_length_extension, P3OPT_trace_picker_heuristic,
                       P3OPT_use_location_disambiguation, P3OPT_use_resource_disambiguation);
  // Nine holds references to the settings, so the values are copied into a tuple of their own.
  // Assigning that tuple to Nine after begin_routine writes them back into the settings.
  const auto Saved = std::apply([](auto... Values) { return std::make_tuple(Values...); }, Nine);
  begin_routine();
  Nine = Saved;
}

// Runs the IL passes before end_routine closes the routine, then returns to ProcessingModule so
// that the next routine can begin.
void ORXVectorizer::emitFunction() {
  SIMDGEN_ASSERT(Current == ProcessingFunction);
  if (P1OPT_show_routine_scope_symtab) dumpSymbols("Function Symbols", "emitFunction", FunctionSymbolDumpLine);
  SIMDGEN_ASSERT(Current == ProcessingFunction);
  runFunctionILPasses();
  trace("RUN PHASE2/PHASE3");
  end_routine();
  REPORT_Routine_End();
  Current = ProcessingModule;
}

// Leaves an open routine for the module level for a while. The state changes to EscapingToModule,
// so returnToFunction must be called before emitFunction, which asserts ProcessingFunction.
void ORXVectorizer::escapeToModule() {
  SIMDGEN_ASSERT(Current == ProcessingFunction);
  PHASE2_Enter_Module_Level();
  Current = EscapingToModule;
}

void ORXVectorizer::returnToFunction() {
  SIMDGEN_ASSERT(Current == EscapingToModule);
  PHASE2_Enter_Routine_Level();
  Current = ProcessingFunction;
}

// No routine may be open here. The state it leaves, CompleteAll, is the one that shutdownImpl
// demands.
void ORXVectorizer::completeCodeEmittion() {
  SIMDGEN_ASSERT(Current == ProcessingModule);
  SYM_Show_Sym_Info();
  end_module();
  PHASE2_End_Process();
  REPORT_Close_Listing();
  if (!identifiesAtModuleBegin()) emitIdentDirective(getVersionString());
  Current = CompleteAll;
}

void ORXVectorizer::shutdownImpl() {
  SIMDGEN_ASSERT(Current == CompleteAll);
  Current = ShutDown;
}

// The module is completed before Finish is called, so whatever Finish releases, such as the
// module's generator, lives until the end of the output. Finish is called even if no module was
// emitted.
EmitDriver::~EmitDriver() {
  completeModule();
  Finish(ORXVectorizer::Get());
}

void EmitDriver::emitModule(const Generator& Generate) {
  SIMDGEN_ASSERT(!AlreadyGenModule);
  ORXVectorizer& Controller = ORXVectorizer::Get();
  Controller.beginModule();
  if (!Generate(Controller)) SIMDGEN_INTERNAL_ERROR("Cannot get ORX-IL for module.");
  Controller.emitModule();
  AlreadyGenModule = true;
}

// The module must have been emitted first. The GLOB names point into the caller's strings, so
// these must live until the routine is emitted, and the pointers are cleared before returning.
void EmitDriver::emitFunction(const std::string& MangledName, const std::string& DemangledName,
                              const Generator& Generate) {
  SIMDGEN_ASSERT(AlreadyGenModule);
  GLOB_routine_name = MangledName.c_str();
  GLOB_demangled_routine_name = DemangledName.c_str();
  if (MangledName == "main" && DemangledName == "main") GLOB_current_routine_is_main = true;

  ORXVectorizer& Controller = ORXVectorizer::Get();
  Controller.beginFunctionILGen();
  if (!Generate(Controller)) SIMDGEN_INTERNAL_ERROR("Cannot get ORX-IL for function.");
  Controller.emitFunction();
  GLOB_routine_name = GLOB_demangled_routine_name = nullptr;
}

// Resetting the flag makes a second call do nothing, so the destructor may follow an explicit
// call.
void EmitDriver::completeModule() {
  if (AlreadyGenModule) ORXVectorizer::Get().completeCodeEmittion();
  AlreadyGenModule = false;
}

}  // namespace simdgen
