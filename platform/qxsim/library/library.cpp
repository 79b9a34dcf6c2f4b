/*
 * Fills the table that maps service numbers to host routines and runs them for the program. The
 * constructor calls the add functions group by group, and their registrations end in
 * add_served_by. A host call reaches serve, which finds the routine by number, runs it, poisons
 * the registers it may destroy and then stores its results.
 */
#include "library/library.h"

#include <cerrno>

namespace qx {

uint32_t service_number(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char character : name) hash = (hash ^ character) * 16777619u;
  return hash >> 1;
}

Library::Library() {
  add_stdio(*this);
  add_stdlib(*this);
  add_strings(*this);
  add_wide(*this);
  add_system(*this);
  add_file_system(*this);
  add_posix(*this);
  add_processes(*this);
  add_network(*this);
  add_options(*this);
  add_signals(*this);
  add_math(*this);
  add_compiler_support(*this);
  add_atomics(*this);
  add_threads(*this);
  add_vector_math(*this);
  add_cxx_support(*this);
  add_cxx_library(*this);
}

// Another name can hash to the same number, so the name is compared too.
const Routine* Library::find(std::string_view name) const {
  auto found = by_number_.find(service_number(name));
  return found != by_number_.end() && found->second->name == name ? found->second : nullptr;
}

// The map points into the deque, whose elements do not move when one is appended. A repeated name
// or number throws.
void Library::add_served_by(std::string name, std::function<void(Call&)> serve) {
  const Routine& routine = routines_.emplace_back(Routine{std::move(name), archive_, destroyed_, std::move(serve)});
  auto [entry, is_new] = by_number_.emplace(service_number(routine.name), &routine);
  if (!is_new) throw std::logic_error(routine.name + " has the service number of " + entry->second->name);
}

// Shares only the original's function: archive and destroyed registers are those of the current
// group. The original must already be registered.
void Library::add_alias(std::string name, std::string_view original) {
  const Routine* routine = find(original);
  if (!routine) throw std::logic_error(name + " is an alias of an unknown routine");
  add_served_by(std::move(name), routine->serve);
}

void Library::serve(Process& process, uint32_t number) const {
  auto found = by_number_.find(number);
  if (found == by_number_.end()) throw Fault("unknown library service " + std::to_string(number));
  const Routine& routine = *found->second;
  Machine& machine = process.machine;

  Vector vector_results[Call::kMaxVectorResults];
  Call call(process, machine.s.data());
  call.vector_results = vector_results;
  use_program_text(process);
  errno = 0;
  routine.serve(call);
  // errno was cleared before the call, so a routine that leaves it at 0 keeps the program's
  // earlier error number.
  if (errno) process.thread->error_number = errno;
  if (errno == EPIPE) take_broken_pipe(process);

  machine.last_service = {machine.pc, routine.destroyed};
  RegisterSet destroyed = routine.destroyed;
  destroyed.scalar &= ~(uint64_t{1} << kLr);  // the stub returns through it
  machine.poison(destroyed);
  // Results go in after the poison, which would otherwise overwrite those in destroyed registers.
  for (unsigned i = 0; i < call.result_count; ++i) machine.s[i] = call.results[i];
  for (unsigned i = 0; i < call.vector_result_count; ++i) machine.v_for_writing(i) = vector_results[i];
}

}  // namespace qx
