// Replay of a pragma's saved tokens: the pragma parsers read them one at a time as the current token.

#include <cstring>
#include <deque>
#include <vector>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

// msg_extra_text_in_pp_directive
constexpr int kExtraText = 14;

struct Replay {
  std::vector<const a_token*> tokens;
  a_token end;  // stands after the last token
  int index;    // of the current token; -1 before the first after an unget
};

struct TokenState {
  std::deque<Replay> replays;  // a deque, so that the end token of one stays put while others begin
  a_current_token current{tok_end_of_pragma, "", {}, 0};
  a_source_position previous_end;  // just after the token last passed over
};

TokenState state;

const a_token* token_at(const Replay& replay, int index) {
  if (index < 0) return nullptr;
  return size_t(index) < replay.tokens.size() ? replay.tokens[index] : &replay.end;
}

void make_current() {
  if (state.replays.empty()) {
    state.current = {tok_end_of_pragma, "", {}, 0};
    return;
  }
  const Replay& replay = state.replays.back();
  const a_token* token = token_at(replay, replay.index);
  if (!token) token = &replay.end;  // before the first token nothing is current; it reads as the end
  state.current = {token->kind, token->text ? token->text : "", token->position, token->integer_value};
}

Replay& active(const char* function) {
  if (state.replays.empty()) kit_assertion_failed(__FILE__, __LINE__, function);
  return state.replays.back();
}

}  // namespace

void reset_tokens() { state = TokenState(); }

const a_current_token& curr_token() { return state.current; }

void begin_rescan_of_tokens(a_token* tokens, a_source_position end) {
  Replay replay{{}, a_token{}, 0};
  for (const a_token* token = tokens; token; token = token->next) replay.tokens.push_back(token);
  replay.end.kind = tok_end_of_pragma;
  replay.end.text = "";
  replay.end.position = replay.tokens.empty() ? end : replay.tokens.back()->position;
  state.replays.push_back(std::move(replay));
  make_current();
}

void begin_rescan_of_pragma_tokens(a_pragma* pragma) { begin_rescan_of_tokens(pragma->tokens, pragma->position); }

void end_rescan_of_pragma_tokens(bool quietly) {
  active("end_rescan_of_pragma_tokens");
  if (!quietly && state.current.kind != tok_end_of_pragma) diagnostic(es_error, kExtraText);
  state.replays.pop_back();
  make_current();
}

void get_token() {
  if (state.replays.empty()) return;
  Replay& replay = state.replays.back();
  if (state.current.kind != tok_end_of_pragma) {
    state.previous_end = state.current.position;
    state.previous_end.column += uint16_t(std::strlen(state.current.text));
  }
  if (size_t(replay.index) < replay.tokens.size() || replay.index < 0) ++replay.index;
  make_current();
}

void unget_token() {
  Replay& replay = active("unget_token");
  if (replay.index >= 0) --replay.index;
  make_current();
}

const a_token* next_token_full() {
  if (state.replays.empty()) return nullptr;
  const Replay& replay = state.replays.back();
  return token_at(replay, replay.index + 1);
}

int token_replay_mark() { return active("token_replay_mark").index; }

void rewind_token_replay(int mark) {
  Replay& replay = active("rewind_token_replay");
  if (mark < -1 || (mark >= 0 && size_t(mark) > replay.tokens.size()))
    kit_assertion_failed(__FILE__, __LINE__, "rewind_token_replay");
  replay.index = mark;
  make_current();
}

a_source_position prev_token_end() { return state.previous_end; }

const char* il_string_for_curr_token() { return state.current.kind == tok_identifier ? state.current.text : nullptr; }

bool curr_token_is(const char* punctuator) {
  return state.current.kind == tok_punctuator && std::strcmp(state.current.text, punctuator) == 0;
}

}  // namespace kit
