// The guard around the grammars' external scanners: each state passes through a room of our
// own, so that no scanner writes past tree-sitter's buffer (the YAML scanner's bound check lets
// it write four bytes past it, over the parser's next field), a state that does not fit is
// dropped and recorded as lost instead of cut, and the scanner's reads go through a lexer that
// counts them.
#include "norvel-language/scanner_guard.h"

#include <parser.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-language/scanner_work.hpp"
#include "norvel-language/yaml_scanner_state.hpp"

namespace norvel_language {

namespace {

thread_local std::uint64_t work = 0;
thread_local std::uint64_t states_lost = 0;

// What a state of `count` bytes or open tags costs beyond its call.
std::uint64_t beyond_allowance(std::uint64_t count) { return count > kStateAllowance ? count - kStateAllowance : 0; }

// A scanner checks its bound before writing a field, not after: past the room it may write
// one more field, of a few bytes.
constexpr std::size_t kRoomSlack = 256;

struct Scratch {
  std::vector<char> room = std::vector<char>(ZARVEK_SCANNER_STATE_ROOM + kRoomSlack);
  std::string converted;
};

Scratch& scratch() {
  thread_local Scratch buffers;
  return buffers;
}

// The lexer handed to a scanner: tree-sitter's own, with each character read counted.
struct CountingLexer {
  TSLexer lexer;
  TSLexer* inner;
};

CountingLexer& counting(TSLexer* lexer) { return *reinterpret_cast<CountingLexer*>(lexer); }
const CountingLexer& counting(const TSLexer* lexer) { return *reinterpret_cast<const CountingLexer*>(lexer); }

void counted_advance(TSLexer* lexer, bool skip) {
  ++work;
  TSLexer* inner = counting(lexer).inner;
  inner->advance(inner, skip);
  lexer->lookahead = inner->lookahead;
}

void forward_mark_end(TSLexer* lexer) {
  TSLexer* inner = counting(lexer).inner;
  inner->mark_end(inner);
}

std::uint32_t forward_get_column(TSLexer* lexer) {
  TSLexer* inner = counting(lexer).inner;
  const std::uint32_t column = inner->get_column(inner);
  lexer->lookahead = inner->lookahead;
  return column;
}

bool forward_is_at_included_range_start(const TSLexer* lexer) {
  const TSLexer* inner = counting(lexer).inner;
  return inner->is_at_included_range_start(inner);
}

bool forward_eof(const TSLexer* lexer) {
  const TSLexer* inner = counting(lexer).inner;
  return inner->eof(inner);
}

void forward_log(const TSLexer* lexer, const char* format, ...) {
  char message[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  const TSLexer* inner = counting(lexer).inner;
  inner->log(inner, "%s", message);
}

// The number of open tags in a state of the HTML scanner: it writes how many it wrote, then how
// many it holds, and rebuilds all of them when the state is read back.
std::uint64_t html_open_tags(const char* buffer, unsigned length) {
  std::uint16_t held = 0;
  if (length < 2 * sizeof held) return 0;
  std::memcpy(&held, buffer + sizeof held, sizeof held);
  return held;
}

}  // namespace

std::uint64_t scanner_work_on_thread() { return work; }

std::uint64_t scanner_states_lost_on_thread() { return states_lost; }

}  // namespace norvel_language

using norvel_language::beyond_allowance;
using norvel_language::scratch;
using norvel_language::states_lost;
using norvel_language::work;

extern "C" unsigned zarvek_scanner_serialize(int format, ZarvekScannerSerialize serialize, void* payload,
                                             char* buffer) {
  auto& own = scratch();
  const unsigned written = serialize(payload, own.room.data());
  std::string_view state(own.room.data(), written > ZARVEK_SCANNER_STATE_ROOM ? 0 : written);
  bool kept = written <= ZARVEK_SCANNER_STATE_ROOM;
  if (kept && format == ZARVEK_STATE_YAML_INDENTS && !state.empty()) {
    kept = norvel_language::compact_yaml_state(state, own.converted);
    state = own.converted;
  }
  if (!kept || state.size() > TREE_SITTER_SERIALIZATION_BUFFER_SIZE) {
    // Every scanner reads an empty state as its first one: the parse goes on safely, and a
    // counted parse stops at its next report, or gives no tree if it ends first.
    ++states_lost;
    return 0;
  }
  work += beyond_allowance(state.size());
  std::memcpy(buffer, state.data(), state.size());
  return static_cast<unsigned>(state.size());
}

extern "C" void zarvek_scanner_deserialize(int format, ZarvekScannerDeserialize deserialize, void* payload,
                                           const char* buffer, unsigned length) {
  ++work;
  if (format == ZARVEK_STATE_YAML_INDENTS && length > 0) {
    auto& own = scratch();
    if (!norvel_language::expand_yaml_state(std::string_view(buffer, length), own.converted)) {
      ++states_lost;
      deserialize(payload, nullptr, 0);
      return;
    }
    // counted as held, a byte per level, like the state that was written
    work += beyond_allowance(length);
    deserialize(payload, own.converted.data(), static_cast<unsigned>(own.converted.size()));
    return;
  }
  work += beyond_allowance(length);
  if (format == ZARVEK_STATE_HTML_TAGS) work += beyond_allowance(norvel_language::html_open_tags(buffer, length));
  deserialize(payload, buffer, length);
}

extern "C" bool zarvek_scanner_scan(ZarvekScannerScan scan, void* payload, TSLexer* lexer, const bool* valid_symbols) {
  ++work;
  norvel_language::CountingLexer counted{.lexer = {.lookahead = lexer->lookahead,
                                                   .result_symbol = lexer->result_symbol,
                                                   .advance = norvel_language::counted_advance,
                                                   .mark_end = norvel_language::forward_mark_end,
                                                   .get_column = norvel_language::forward_get_column,
                                                   .is_at_included_range_start =
                                                       norvel_language::forward_is_at_included_range_start,
                                                   .eof = norvel_language::forward_eof,
                                                   .log = norvel_language::forward_log},
                                         .inner = lexer};
  const bool found = scan(payload, &counted.lexer, valid_symbols);
  lexer->result_symbol = counted.lexer.result_symbol;
  return found;
}
