/*
 * Registers source files with the kit and translates clang locations into kit positions. The two
 * share files_, keyed by file entry, so a file must be entered before locations in it can be
 * translated; until then they give an empty position. A location inside a macro expansion is
 * reported where the macro is used.
 */
#include "sources.h"

#include "kit/operations.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"

namespace qxc {

void Sources::enter(clang::SourceLocation location, clang::SrcMgr::CharacteristicKind characteristic) {
  const clang::FileID id = manager_.getFileID(manager_.getExpansionLoc(location));
  const clang::FileEntry* entry = manager_.getFileEntryForID(id);
  // Buffers without a file entry are skipped, and a file included again keeps its first
  // registration.
  if (!entry || files_.count(entry)) return;

  llvm::SmallString<256> full_name(entry->getName());
  llvm::sys::fs::make_absolute(full_name);
  llvm::sys::path::remove_dots(full_name, /*remove_dot_dot=*/true);

  kit::a_source_file* file =
      kit::add_source_file(entry->getName().str().c_str(), full_name.c_str(), clang::SrcMgr::isSystem(characteristic));
  const llvm::StringRef text = manager_.getBufferData(id);
  kit::set_source_text(file, text.data(), text.size());
  kit::add_source_lines(file, 1, manager_.getLineNumber(id, text.size()));
  files_[entry] = file;
}

kit::a_source_position Sources::position(clang::SourceLocation location) const {
  if (location.isInvalid()) return {};
  const clang::SourceLocation expansion = manager_.getExpansionLoc(location);
  const auto [id, offset] = manager_.getDecomposedLoc(expansion);
  const clang::FileEntry* entry = manager_.getFileEntryForID(id);
  const auto found = entry ? files_.find(entry) : files_.end();
  if (found == files_.end()) return {};
  bool invalid = false;
  const unsigned line = manager_.getLineNumber(id, offset, &invalid);
  const unsigned column = manager_.getColumnNumber(id, offset, &invalid);
  if (invalid) return {};
  return {found->second->first_seq + line - 1, uint16_t(std::min(column, 0xffffu))};
}

}  // namespace qxc
