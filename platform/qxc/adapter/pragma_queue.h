// The program's pragmas between clang and the kit. Clang parses none of them: the preprocessor reports each `#pragma`
// line (and `_Pragma`), whose tokens are read again from the source and kept. While the IL is built in source order,
// the pragmas that precede each declaration or statement become the kit's pending pragmas there, and the kit's routing
// binds them to the construct, processes them at once or refuses them.
#pragma once

#include <vector>

#include "clang/Lex/Preprocessor.h"
#include "kit/pragmas.h"

namespace qxc {

class Sources;

class PragmaQueue {
 public:
  PragmaQueue(clang::Preprocessor& preprocessor, const Sources& sources)
      : preprocessor_(preprocessor), sources_(sources) {}

  // From the preprocessor: a pragma whose introducer (`#` or `_Pragma`) is at `location`.
  void capture(clang::SourceLocation location);

  enum class Construct { declaration, statement, empty_statement };

  // A construct starts at `location`: the pragmas before it are offered to it. A statement takes those that may
  // precede a statement, bound to it; a declaration those that may precede a declaration.
  void beginConstruct(clang::SourceLocation location, Construct construct, kit::a_statement* statement);
  // A token that starts no construct (the `}` of a block, the end of the file) is at `location`.
  void tokenWithoutConstruct(clang::SourceLocation location);
  void endOfScope(clang::SourceLocation location) { tokenWithoutConstruct(location); }

  // The scope at which pragmas are processed, for their lookups.
  void enterScope(kit::a_scope* scope);
  void leaveScope();

  size_t capturedCount() const { return captured_.size(); }

 private:
  struct Captured {
    clang::SourceLocation location;
    kit::a_pending_pragma* pending;
  };

  void readTokens(clang::SourceLocation location, std::vector<clang::Token>& tokens);
  kit::a_token* kitTokens(const std::vector<clang::Token>& tokens, size_t first);
  kit::a_token* kitToken(const clang::Token& token);
  void moveToPending(clang::SourceLocation before);
  void bindSelected(Construct construct, kit::a_statement* statement);

  clang::Preprocessor& preprocessor_;
  const Sources& sources_;
  std::vector<Captured> captured_;
  size_t next_ = 0;  // the first captured pragma not yet pending
  std::vector<kit::a_scope*> scopes_;
};

}  // namespace qxc
