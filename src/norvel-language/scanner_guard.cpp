// The guard around the grammars' external scanners: each state passes through a room of our
// own, so that no scanner writes past tree-sitter's buffer (the YAML scanner's bound check lets
// it write four bytes past it, over the parser's next field), a state that does not fit, or that
// the scanner dropped or cut by itself, is dropped and recorded as lost instead of kept wrong, and
// the scanner's reads go through a lexer that counts them.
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
// the line breaks that the scanner's current call has read
thread_local std::uint64_t line_breaks_in_call = 0;
// the rows of the YAML state that the thread's current call began with
thread_local YamlStateRows yaml_rows_at_start;

// What a state of `count` bytes or open tags costs beyond its call.
std::uint64_t beyond_allowance(std::uint64_t count) { return count > kStateAllowance ? count - kStateAllowance : 0; }

// A scanner checks its bound before writing a field, not after: past the room it may write
// one more field, of a few bytes.
constexpr std::size_t kRoomSlack = 256;

// The most a YAML state takes in either form: expanded into the scanner's form, four bytes for
// each byte of a kept state (which is no larger than tree-sitter's buffer); kept, at most five
// bytes for each four of the scanner's form, and a few of header. Room for it is made with the
// rest, so that no scanner call within a parse asks for memory.
constexpr std::size_t kConvertedMost = 4 * ZARVEK_SCANNER_STATE_ROOM + 64;

struct Scratch {
  Scratch() { converted.reserve(kConvertedMost); }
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
  if (lexer->lookahead == '\n' || lexer->lookahead == '\r') ++line_breaks_in_call;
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

// A state of the HTML scanner begins with how many open tags it wrote, then how many it holds;
// it rebuilds all of them when the state is read back, those it did not write without a name.
struct HtmlTags {
  std::uint16_t written = 0;
  std::uint16_t held = 0;
};

HtmlTags html_tags(std::string_view state) {
  HtmlTags tags;
  if (state.size() < sizeof tags.written + sizeof tags.held) return tags;
  std::memcpy(&tags.written, state.data(), sizeof tags.written);
  std::memcpy(&tags.held, state.data() + sizeof tags.written, sizeof tags.held);
  return tags;
}

// Whether the scanner itself dropped or cut the state it wrote, so that what follows would be
// read wrong: an HTML state that holds more open tags than fitted (the scanner writes the count of
// those it holds, at most 65,535, beside those it wrote), or an empty write of a scanner whose every
// state it keeps has a count.
bool given_up_by_scanner(int format, std::string_view state) {
  switch (format) {
    case ZARVEK_STATE_HTML_TAGS: {
      const HtmlTags tags = html_tags(state);
      return tags.written < tags.held;
    }
    case ZARVEK_STATE_NEVER_EMPTY: return state.empty();
    default: return false;
  }
}

// What holding a state costs at each call beyond the allowance: by its open tags for HTML, whose
// bytes the scanner keeps within tree-sitter's buffer, each name included; by its bytes for the rest.
std::uint64_t state_cost(int format, std::string_view state) {
  if (format == ZARVEK_STATE_HTML_TAGS) return beyond_allowance(html_tags(state).held);
  return beyond_allowance(state.size());
}

}  // namespace

void ready_scanner_scratch() { (void)scratch(); }

std::uint64_t scanner_work_on_thread() { return work; }

std::uint64_t scanner_states_lost_on_thread() { return states_lost; }

}  // namespace norvel_language

using norvel_language::beyond_allowance;
using norvel_language::scratch;
using norvel_language::states_lost;
using norvel_language::work;
using norvel_language::yaml_rows_at_start;

extern "C" unsigned zarvek_scanner_serialize(int format, ZarvekScannerSerialize serialize, void* payload,
                                             char* buffer) {
  auto& own = scratch();
  const unsigned written = serialize(payload, own.room.data());
  std::string_view state(own.room.data(), written > ZARVEK_SCANNER_STATE_ROOM ? 0 : written);
  bool kept = written <= ZARVEK_SCANNER_STATE_ROOM && !norvel_language::given_up_by_scanner(format, state);
  if (kept && format == ZARVEK_STATE_YAML_INDENTS) {
    kept = norvel_language::compact_yaml_state(state, yaml_rows_at_start, own.converted);
    state = own.converted;
  }
  if (!kept || state.size() > TREE_SITTER_SERIALIZATION_BUFFER_SIZE) {
    // Every scanner reads an empty state as its first one: the parse goes on safely, and a
    // counted parse stops at its next report, or gives no tree if it ends first.
    ++states_lost;
    return 0;
  }
  work += norvel_language::state_cost(format, state);
  std::memcpy(buffer, state.data(), state.size());
  return static_cast<unsigned>(state.size());
}

extern "C" void zarvek_scanner_deserialize(int format, ZarvekScannerDeserialize deserialize, void* payload,
                                           const char* buffer, unsigned length) {
  ++work;
  if (format == ZARVEK_STATE_YAML_INDENTS) {
    auto& own = scratch();
    if (!norvel_language::expand_yaml_state(std::string_view(buffer, length), own.converted, yaml_rows_at_start)) {
      ++states_lost;
      yaml_rows_at_start = {};
      deserialize(payload, nullptr, 0);
      return;
    }
    // counted as held, a byte per level, like the state that was written
    work += beyond_allowance(length);
    deserialize(payload, own.converted.data(), static_cast<unsigned>(own.converted.size()));
    return;
  }
  work += norvel_language::state_cost(format, std::string_view(buffer, length));
  deserialize(payload, buffer, length);
}

extern "C" bool zarvek_scanner_scan(int format, ZarvekScannerScan scan, void* payload, TSLexer* lexer,
                                    const bool* valid_symbols) {
  ++work;
  norvel_language::line_breaks_in_call = 0;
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
  // Past this many line breaks in one call the YAML scanner's rows may have wrapped within it,
  // and what it found may be wrong, whatever it writes.
  if (format == ZARVEK_STATE_YAML_INDENTS &&
      norvel_language::line_breaks_in_call > norvel_language::kYamlLineBreaksPerCall) {
    ++states_lost;
  }
  lexer->result_symbol = counted.lexer.result_symbol;
  return found;
}
