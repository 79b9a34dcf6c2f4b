// The lexer warns of every null character that it skips, and a warning's column is counted from the start of its
// line: a file of zeros, or a line with many of them, takes time that grows with the square of its length before the
// compiler can say that it is no C. One warning a line says as much.

#include "frontend/null_characters.h"

#include <memory>

#include "clang/Basic/DiagnosticLex.h"
#include "clang/Basic/SourceManager.h"

namespace clang {
namespace {

bool isAboutNullCharacter(const Diagnostic& info) {
  return info.getID() == diag::null_in_file || info.getID() == diag::null_in_char_or_string;
}

class NullCharactersOncePerLine : public DiagnosticConsumer {
 public:
  NullCharactersOncePerLine(DiagnosticConsumer* next, std::unique_ptr<DiagnosticConsumer> owned)
      : next_(next), owned_(std::move(owned)) {}

  void BeginSourceFile(const LangOptions& language, const Preprocessor* preprocessor) override {
    next_->BeginSourceFile(language, preprocessor);
  }
  void EndSourceFile() override {
    next_->EndSourceFile();
    takeCounts();
  }
  void finish() override {
    next_->finish();
    takeCounts();
  }
  void clear() override {
    next_->clear();
    takeCounts();
  }
  bool IncludeInDiagnosticCounts() const override { return next_->IncludeInDiagnosticCounts(); }

  void HandleDiagnostic(DiagnosticsEngine::Level level, const Diagnostic& info) override {
    if (isAboutNullCharacter(info) && info.hasSourceManager() && info.getLocation().isValid()) {
      const SourceManager& sources = info.getSourceManager();
      const std::pair<FileID, unsigned> place = sources.getDecomposedExpansionLoc(info.getLocation());
      const unsigned line = sources.getLineNumber(place.first, place.second);
      if (place.first == lastFile_ && line == lastLine_) return;
      lastFile_ = place.first;
      lastLine_ = line;
    }
    next_->HandleDiagnostic(level, info);
    takeCounts();
  }

 private:
  // The counts are the client's: -verify's, for one, counts only what it did not expect.
  void takeCounts() {
    NumWarnings = next_->getNumWarnings();
    NumErrors = next_->getNumErrors();
  }

  DiagnosticConsumer* next_;
  std::unique_ptr<DiagnosticConsumer> owned_;
  FileID lastFile_;
  unsigned lastLine_ = 0;
};

}  // namespace

void warnOfNullCharactersOncePerLine(DiagnosticsEngine& diagnostics) {
  DiagnosticConsumer* next = diagnostics.getClient();
  std::unique_ptr<DiagnosticConsumer> owned = diagnostics.takeClient();
  diagnostics.setClient(new NullCharactersOncePerLine(next, std::move(owned)), /*ShouldOwnClient=*/true);
}

}  // namespace clang
