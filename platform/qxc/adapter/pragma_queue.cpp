#include "pragma_queue.h"

#include <set>
#include <string>

#include "clang/Lex/LiteralSupport.h"
#include "clang/Lex/MacroInfo.h"
#include "kit/operations.h"
#include "llvm/Support/MemoryBuffer.h"
#include "region.h"
#include "sources.h"

namespace qxc {

using namespace clang;

namespace {

// The object-like macros of a pragma's operands are expanded, as the preprocessor would in any other line; the
// pragma's name and its first word (the directive) stay as written.
constexpr int max_macro_depth = 32;

// Raw lexing gives even keywords such as `for` the kind raw_identifier, which the first test
// accepts. Tokens of a macro body carry keyword kinds instead and are recognized by their
// identifier info. The order matters, because a raw identifier must not be asked for that info.
bool isIdentifierLike(const Token& token) {
  return tok::isAnyIdentifier(token.getKind()) || token.getIdentifierInfo() != nullptr;
}

// `_Pragma("text")`: the text without its quotes and escapes.
std::string destringize(llvm::StringRef literal) {
  std::string text;
  if (literal.size() < 2) return text;
  literal = literal.drop_front().drop_back();
  for (size_t i = 0; i < literal.size(); ++i) {
    // Another pair, such as `\n`, stays as two characters, so the text remains a single line.
    if (literal[i] == '\\' && i + 1 < literal.size() && (literal[i + 1] == '"' || literal[i + 1] == '\\')) ++i;
    text += literal[i];
  }
  return text;
}

}  // namespace

void PragmaQueue::readTokens(SourceLocation location, std::vector<Token>& tokens) {
  SourceManager& manager = preprocessor_.getSourceManager();
  const LangOptions& language = preprocessor_.getLangOpts();
  const auto [file, offset] = manager.getDecomposedLoc(manager.getSpellingLoc(location));
  const llvm::StringRef buffer = manager.getBufferData(file);
  // Lexing starts in the middle of the buffer, so the location must be exactly that of the
  // introducer. The spelling location is used because a `_Pragma` may be written inside a macro
  // body.
  Lexer lexer(manager.getLocForStartOfFile(file), language, buffer.begin(), buffer.begin() + offset, buffer.end());
  Token token;
  lexer.LexFromRawLexer(token);
  if (token.is(tok::hash)) {
    lexer.LexFromRawLexer(token);  // pragma
    for (lexer.LexFromRawLexer(token); token.isNot(tok::eof) && !token.isAtStartOfLine(); lexer.LexFromRawLexer(token))
      tokens.push_back(token);
    return;
  }
  // _Pragma ( string-literal ): the string's text, read as a line of its own.
  lexer.LexFromRawLexer(token);
  if (token.isNot(tok::l_paren)) return;
  lexer.LexFromRawLexer(token);
  if (!tok::isStringLiteral(token.getKind())) return;
  const std::string text = destringize(preprocessor_.getSpelling(token));
  // The tokens outlive the local string and are spelled through the source manager later, so the
  // text needs a copy that the manager owns.
  const FileID scratch = manager.createFileID(llvm::MemoryBuffer::getMemBufferCopy(text, "<_Pragma>"),
                                              SrcMgr::C_User, 0, 0, location);
  Lexer line(scratch, manager.getBufferOrFake(scratch), manager, language);
  for (line.LexFromRawLexer(token); token.isNot(tok::eof); line.LexFromRawLexer(token)) {
    tokens.push_back(token);
  }
}

void PragmaQueue::capture(SourceLocation location) {
  std::vector<Token> tokens;
  readTokens(location, tokens);
  if (tokens.empty() || !isIdentifierLike(tokens.front())) return;
  const std::string name = preprocessor_.getSpelling(tokens.front());
  const kit::a_pragma_descriptor* descriptor = kit::pragma_descriptor_for(name.c_str());
  if (!descriptor) return;

  // The entry and its tokens are created in the file scope's region, whichever region is current;
  // the previous one returns when capture ends.
  RegionScope file_scope(kit::file_scope_region);
  auto* pending = kit::il_new<kit::a_pending_pragma>();
  pending->descriptor = descriptor;
  pending->position = sources_.position(location);
  pending->tokens = kitTokens(tokens, 1);
  captured_.push_back({location, pending});
}

kit::a_token* PragmaQueue::kitTokens(const std::vector<Token>& tokens, size_t first) {
  kit::a_token* head = nullptr;
  kit::a_token** tail = &head;
  auto append = [&](kit::a_token* token) {
    *tail = token;
    tail = &token->next;
  };

  std::set<std::string> expanding;
  // Replaces an object-like macro by its body, recursively, using the definitions in force at
  // capture. With `#define N M` and `#define M 4`, the operand N goes through M at depth 2 and
  // ends as the constant 4. A name already in `expanding` is kept as written, so a macro that
  // mentions itself ends the recursion.
  std::function<void(const Token&, kit::a_source_position, int)> add = [&](const Token& token,
                                                                           kit::a_source_position at, int depth) {
    if (depth > 0 && isIdentifierLike(token)) {
      const std::string spelling = preprocessor_.getSpelling(token);
      const MacroInfo* macro = preprocessor_.getMacroInfo(preprocessor_.getIdentifierInfo(spelling));
      if (macro && macro->isObjectLike() && depth < max_macro_depth && !expanding.count(spelling)) {
        expanding.insert(spelling);
        for (const Token& replacement : macro->tokens()) add(replacement, at, depth + 1);
        expanding.erase(spelling);
        return;
      }
    }
    kit::a_token* converted = kitToken(token);
    if (at.seq) converted->position = at;
    append(converted);
  };
  for (size_t i = first; i < tokens.size(); ++i) {
    // Depth 0 switches expansion off for this word alone; operands start at depth 1.
    const bool directive_word = i == first;
    add(tokens[i], {}, directive_word ? 0 : 1);
  }
  return head;
}

kit::a_token* PragmaQueue::kitToken(const Token& token) {
  auto* converted = kit::il_new<kit::a_token>();
  const std::string spelling = preprocessor_.getSpelling(token);
  converted->text = kit::il_string(spelling.c_str());
  converted->position = sources_.position(token.getLocation());
  if (isIdentifierLike(token)) {
    converted->kind = kit::tok_identifier;
  } else if (token.is(tok::numeric_constant)) {
    NumericLiteralParser literal(spelling, token.getLocation(), preprocessor_.getSourceManager(),
                                 preprocessor_.getLangOpts(), preprocessor_.getTargetInfo(),
                                 preprocessor_.getDiagnostics());
    if (!literal.hadError && literal.isIntegerLiteral()) {
      // The value is held in 64 bits, so `0x10` is stored as 16. Numerals that are malformed or
      // not integers take the other branch and keep only their text.
      llvm::APInt value(64, 0);
      literal.GetIntegerValue(value);
      converted->kind = kit::tok_integer_constant;
      converted->integer_value = value.getZExtValue();
    } else {
      converted->kind = kit::tok_floating_constant;
    }
  } else if (token.is(tok::char_constant)) {
    CharLiteralParser literal(spelling.data(), spelling.data() + spelling.size(), token.getLocation(), preprocessor_,
                              tok::char_constant);
    converted->kind = kit::tok_char_constant;
    converted->integer_value = literal.hadError() ? 0 : literal.getValue();
  } else if (tok::isStringLiteral(token.getKind())) {
    converted->kind = kit::tok_string_literal;
  } else {
    converted->kind = kit::tok_punctuator;
  }
  return converted;
}

void PragmaQueue::moveToPending(SourceLocation before) {
  const SourceManager& manager = preprocessor_.getSourceManager();
  kit::a_pending_pragma** tail = &kit::pending_pragmas();
  while (*tail) tail = &(*tail)->next;
  for (; next_ < captured_.size(); ++next_) {
    const Captured& pragma = captured_[next_];
    if (before.isValid() && !manager.isBeforeInTranslationUnit(pragma.location, before)) break;
    *tail = pragma.pending;
    tail = &pragma.pending->next;
  }
}

void PragmaQueue::beginConstruct(SourceLocation location, Construct construct, kit::a_statement* statement) {
  moveToPending(location);
  if (!kit::pending_pragmas()) return;
  select_curr_construct_pragmas();
  if (kit::curr_construct_pragmas()) bindSelected(construct, statement);
}

void PragmaQueue::bindSelected(Construct construct, kit::a_statement* statement) {
  if (construct == Construct::empty_statement) {
    cannot_bind_to_curr_construct(statement);
    return;
  }
  // The list is detached before any handler runs, and each entry is unlinked before it is bound or
  // refused; `next` is read first for that reason.
  kit::a_pending_pragma* selected = kit::curr_construct_pragmas();
  kit::curr_construct_pragmas() = nullptr;
  kit::a_pending_pragma* refused = nullptr;
  kit::a_pending_pragma** refused_tail = &refused;
  const kit::a_pragma_handler_table& handlers = kit::pragma_handlers();
  for (kit::a_pending_pragma* next; selected; selected = next) {
    next = selected->next;
    selected->next = nullptr;
    const uint8_t flags = selected->descriptor->flags;
    const bool binds = construct == Construct::statement
                           ? !(flags & kit::pdf_declaration_only) || (flags & kit::pdf_statement_only)
                           : (flags & kit::pdf_declaration_only) != 0;
    if (!binds) {
      *refused_tail = selected;
      refused_tail = &selected->next;
      continue;
    }
    kit::a_pragma* pragma = kit::create_il_entry_for_pending_pragma(selected, statement);
    kit::a_pragma_handler handler = nullptr;
    switch (selected->descriptor->kind) {
      case kit::pk_orx: handler = handlers.orx; break;
      case kit::pk_omp: handler = handlers.omp; break;
      case kit::pk_ivdep: handler = handlers.ivdep; break;
      default: break;
    }
    if (handler) handler(pragma);
  }
  if (refused) {
    // The refused entries, still in their order, become the current list again, since the call
    // below takes no list of its own.
    kit::curr_construct_pragmas() = refused;
    cannot_bind_to_curr_construct();
  }
}

void PragmaQueue::tokenWithoutConstruct(SourceLocation location) {
  moveToPending(location);
  if (kit::pending_pragmas()) process_curr_token_pragmas();
}

void PragmaQueue::enterScope(kit::a_scope* scope) {
  scopes_.push_back(scope);
  kit::set_current_scope(scope);
}

// Must pair with an earlier enterScope, as the stack may not be empty here. Leaving the outermost
// scope makes the primary scope current again.
void PragmaQueue::leaveScope() {
  scopes_.pop_back();
  kit::set_current_scope(scopes_.empty() ? kit::il_header().primary_scope : scopes_.back());
}

}  // namespace qxc
