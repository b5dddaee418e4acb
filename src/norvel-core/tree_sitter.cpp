// The per-thread parser map and the parse of a text.
#include "norvel-core/tree_sitter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "norvel-language/parser_runtime.h"
#include "norvel-language/scanner_work.hpp"
#include "platform/invariant.hpp"

namespace norvel_core {

std::string_view to_string(ParseError error) {
  switch (error) {
    case ParseError::IncompatibleLanguage: return "incompatible `Language` is assigned to a `Parser`.";
    case ParseError::NoTree: return "general error when tree-sitter fails to parse.";
    case ParseError::OverBudget: return "the parse stopped: it did more work than its budget allows.";
    case ParseError::ScannerStateLost: return "the parse stopped: the grammar's scanner could not keep its state.";
    case ParseError::OutOfMemory: return "the parse stopped: the system refused it memory.";
  }
  return "";
}

ParserMap::~ParserMap() {
  for (Entry& entry : entries_) ts_parser_delete(entry.parser);
}

namespace {

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
using OwnedParser = std::unique_ptr<TSParser, ParserDeleter>;

// A parser set to `language`; none when the grammar's ABI is outside what the runtime reads.
std::expected<OwnedParser, ParseError> new_parser(const TSLanguage* language) {
  const std::uint32_t abi = ts_language_abi_version(language);
  if (abi < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || abi > TREE_SITTER_LANGUAGE_VERSION) {
    return std::unexpected(ParseError::IncompatibleLanguage);
  }
  // tree-sitter's allocator is process-wide and must not change once it has allocated: it is
  // set before the first parser of the process is made, and every tree comes after a parser.
  use_counting_parse_allocator();
  OwnedParser parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), language)) return std::unexpected(ParseError::IncompatibleLanguage);
  return parser;
}

}  // namespace

std::expected<TSParser*, ParseError> ParserMap::parser_for(norvel_language::LanguageHandle language) {
  for (Entry& entry : entries_) {
    if (entry.language.get() == language.get()) return entry.parser;  // `language` is released here
  }
  auto parser = new_parser(language.get());
  if (!parser) return std::unexpected(parser.error());
  entries_.push_back(Entry{std::move(language), parser->release()});
  return entries_.back().parser;
}

ParserMapLease::ParserMapLease(ParserMap& map) : map_(map) {
  if (map_.leased_) platform::invariant_failure("the thread's parser map is already in use");
  map_.leased_ = true;
}

namespace {

// Set when the thread's map has been destroyed: a parse from thread-exit code after that
// would touch a dead map.
thread_local bool parser_map_released = false;

struct ThreadParserMap {
  ParserMap map;
  ~ThreadParserMap() { parser_map_released = true; }
};

struct ReadPayload {
  const char* data;
  std::uint32_t size;
};

// Hands tree-sitter the whole rest of the text in one chunk.
const char* read_rest(void* payload, std::uint32_t byte_index, TSPoint, std::uint32_t* bytes_read) {
  const auto* text = static_cast<const ReadPayload*>(payload);
  if (byte_index >= text->size) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = text->size - byte_index;
  return text->data + byte_index;
}

}  // namespace

ParserMapLease thread_parser_for() {
  if (parser_map_released) platform::invariant_failure("the thread's parser map was used after its release");
  thread_local ThreadParserMap map;
  return ParserMapLease(map.map);
}

namespace {

TSInput input_of(ReadPayload& payload) {
  TSInput input{};
  input.payload = &payload;
  input.read = read_rest;
  input.encoding = TSInputEncodingUTF8;
  input.decode = nullptr;
  return input;
}

// tree-sitter counts bytes in 32 bits: a longer text cannot be represented in a tree.
bool fits_a_tree(const std::string& text) { return text.size() <= std::numeric_limits<std::uint32_t>::max(); }

// A whole parse with the thread's parser of the language.
std::expected<SyntaxRoot, ParseError> parse_owned(std::string owned, norvel_language::LanguageHandle language) {
  if (!fits_a_tree(owned)) return std::unexpected(ParseError::NoTree);
  TSTree* tree = nullptr;
  {
    ParserMapLease map = thread_parser_for();
    auto parser = map->parser_for(std::move(language));
    if (!parser) return std::unexpected(parser.error());
    ts_parser_reset(*parser);
    ReadPayload payload{owned.data(), static_cast<std::uint32_t>(owned.size())};
    tree = ts_parser_parse(*parser, nullptr, input_of(payload));
  }
  if (tree == nullptr) return std::unexpected(ParseError::NoTree);
  return SyntaxRoot(std::move(owned), tree);
}

// The progress report of a counted parse: tree-sitter calls it once per hundred operations
// (the count restarts with each parse, and no report depends on a clock), and at the next
// operation after the thread's allocator saw the parse pass its budget of memory, from the
// thread that parses; answering true stops the parse.
struct MeterPayload {
  ParseMeter& meter;
  std::uint64_t bytes_before = parse_bytes_asked_on_thread();                    // when the parse started
  std::uint64_t scanner_before = norvel_language::scanner_work_on_thread();      // when the parse started
  std::uint64_t lost_before = norvel_language::scanner_states_lost_on_thread();  // when the parse started
  std::uint64_t recoveries_before = zarvek_parser_recoveries_on_thread();        // when the parse started

  // Brings the counts of the thread's allocator, scanners and parsers into the meter, and tells
  // whether the work is past the budget.
  bool over_budget() {
    ParseWork& spent = meter.spent;
    spent.bytes = parse_bytes_asked_on_thread() - bytes_before;
    spent.scanner = norvel_language::scanner_work_on_thread() - scanner_before;
    spent.states_lost = norvel_language::scanner_states_lost_on_thread() - lost_before;
    spent.recoveries = zarvek_parser_recoveries_on_thread() - recoveries_before;
    return spent.exceeds(meter.budget) || parse_memory_ran_out_on_thread();
  }

  // The thread's count of bytes asked past which the parse is over its budget.
  std::uint64_t bytes_limit() const {
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - bytes_before;
    return bytes_before + std::min(meter.budget.bytes, room);
  }
};

bool report_progress(TSParseState* state) {
  auto* counting = static_cast<MeterPayload*>(state->payload);
  ++counting->meter.spent.steps;
  return counting->over_budget();
}

// The tree of a counted parse on a parser of its own, all of it under the watch of its memory.
// `previous`: an edited tree of an earlier version of the text, or null.
std::expected<TSTree*, ParseError> watched_parse(const std::string& owned,
                                                 const norvel_language::LanguageHandle& language,
                                                 std::span<const TSRange> ranges, const TSTree* previous,
                                                 ParseMeter& meter) {
  // The memory of a parse grows with what it parses. Its parser is made, and released, under the
  // watch.
  std::uint64_t parsed = ranges.empty() ? owned.size() : 0;
  for (const TSRange& range : ranges) parsed += range.end_byte - range.start_byte;
  ParseMemoryWatch memory_watch(parsed);
  auto parser = new_parser(language.get());
  if (!parser) return std::unexpected(parser.error());
  if (!ranges.empty() &&
      !ts_parser_set_included_ranges(parser->get(), ranges.data(), static_cast<std::uint32_t>(ranges.size()))) {
    return std::unexpected(ParseError::NoTree);
  }
  ReadPayload payload{owned.data(), static_cast<std::uint32_t>(owned.size())};
  MeterPayload counting{.meter = meter};
  memory_watch.watch_parser(parser->get(), counting.bytes_limit());
  TSParseOptions options{};
  options.payload = &counting;
  options.progress_callback = report_progress;
  bool stopped_before_budget = false;
  TSTree* tree = zarvek_parser_parse_bounded(parser->get(), previous, input_of(payload), options,
                                             parse_bytes_room_on_thread, &stopped_before_budget);
  // The last stretch after the last report counts as well: a parse that ends soon after losing
  // a scanner state, after passing its budget or after running out of memory, gives no tree
  // either; nor one stopped before an action that would have passed it. The counts are read
  // before what the parse holds is released (as the parser, its own, is deleted), and that is
  // released under the watch, which serves it from the reserve if the system refuses it.
  const bool stopped = counting.over_budget() || stopped_before_budget;
  const bool ran_out = parse_memory_ran_out_on_thread();
  memory_watch.parse_ended();
  if (stopped && tree != nullptr) ts_tree_delete(tree);
  parser->reset();
  if (stopped) {
    if (ran_out) return std::unexpected(ParseError::OutOfMemory);
    return std::unexpected(meter.spent.states_lost > meter.budget.states_lost ? ParseError::ScannerStateLost
                                                                              : ParseError::OverBudget);
  }
  if (tree == nullptr) return std::unexpected(ParseError::NoTree);
  return tree;
}

// A counted parse on a parser of its own. The root that keeps the tree is made once the watch
// has ended: a refusal there waits as any request outside a parse does, or stops the parse for
// want of memory.
std::expected<SyntaxRoot, ParseError> parse_counted(std::string owned, const norvel_language::LanguageHandle& language,
                                                    std::span<const TSRange> ranges, const TSTree* previous,
                                                    ParseMeter& meter) {
  meter.spent = ParseWork{};
  if (!fits_a_tree(owned)) return std::unexpected(ParseError::NoTree);
  const auto tree = watched_parse(owned, language, ranges, previous, meter);
  if (!tree) return std::unexpected(tree.error());
  try {
    return SyntaxRoot(std::move(owned), *tree);
  } catch (const std::bad_alloc&) {
    ts_tree_delete(*tree);
    return std::unexpected(ParseError::OutOfMemory);
  }
}

// Compared a block at a time with memcmp, which is many times faster than a byte loop on the
// megabytes of a big buffer.
constexpr std::size_t kCompareBlock = 4096;

// How many of the first `most` bytes of `a` and `b` agree.
std::size_t common_prefix(const char* a, const char* b, std::size_t most) {
  std::size_t same = 0;
  while (most - same >= kCompareBlock && std::memcmp(a + same, b + same, kCompareBlock) == 0) same += kCompareBlock;
  while (same < most && a[same] == b[same]) ++same;
  return same;
}

// How many of the last `most` bytes before `a_end` and `b_end` agree.
std::size_t common_suffix(const char* a_end, const char* b_end, std::size_t most) {
  std::size_t same = 0;
  while (most - same >= kCompareBlock &&
         std::memcmp(a_end - same - kCompareBlock, b_end - same - kCompareBlock, kCompareBlock) == 0) {
    same += kCompareBlock;
  }
  while (same < most &&
         a_end[-1 - static_cast<std::ptrdiff_t>(same)] == b_end[-1 - static_cast<std::ptrdiff_t>(same)]) {
    ++same;
  }
  return same;
}

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The point of byte `to` of `text`, counted on from byte `from` at point `at`.
TSPoint point_after(std::string_view text, std::size_t from, TSPoint at, std::size_t to) {
  const char* const begin = text.data();
  const char* line = nullptr;  // just after the last line feed seen
  for (const char* p = begin + from; p < begin + to;) {
    const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(begin + to - p));
    if (feed == nullptr) break;
    p = static_cast<const char*>(feed) + 1;
    line = p;
    ++at.row;
  }
  at.column = line == nullptr ? at.column + static_cast<std::uint32_t>(to - from)
                              : static_cast<std::uint32_t>(begin + to - line);
  return at;
}

// The text a counted parse keeps, with what the grammars' scanners need on this thread made
// ready, both before the parse is watched: refused, they stop the parse for want of memory as
// a refusal within it does.
std::expected<std::string, ParseError> copy_to_parse(platform::Utf8View text, ParseMeter& meter) {
  meter.spent = ParseWork{};
  try {
    norvel_language::ready_scanner_scratch();
    return std::string(text.str());
  } catch (const std::bad_alloc&) {
    return std::unexpected(ParseError::OutOfMemory);
  }
}

}  // namespace

TSInputEdit edit_between(std::string_view before, std::string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = common_prefix(before.data(), after.data(), shorter);
  while (prefix > 0 && prefix < shorter && is_continuation_byte(before[prefix])) --prefix;
  std::size_t suffix = common_suffix(before.data() + before.size(), after.data() + after.size(), shorter - prefix);
  while (suffix > 0 && is_continuation_byte(before[before.size() - suffix])) --suffix;
  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(prefix);
  edit.old_end_byte = static_cast<std::uint32_t>(before.size() - suffix);
  edit.new_end_byte = static_cast<std::uint32_t>(after.size() - suffix);
  edit.start_point = point_after(after, 0, TSPoint{0, 0}, prefix);
  edit.old_end_point = point_after(before, prefix, edit.start_point, edit.old_end_byte);
  edit.new_end_point = point_after(after, prefix, edit.start_point, edit.new_end_byte);
  return edit;
}

std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8String text, norvel_language::LanguageHandle language) {
  return parse_owned(text.release(), std::move(language));
}

std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8String text, norvel_language::SupportLang lang) {
  return parse_text(std::move(text), norvel_language::ts_language_of(lang));
}

std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8View text, norvel_language::LanguageHandle language) {
  return parse_text(platform::Utf8String(text), std::move(language));
}

std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8View text, norvel_language::SupportLang lang) {
  return parse_text(platform::Utf8String(text), norvel_language::ts_language_of(lang));
}

std::expected<SyntaxRoot, ParseError> parse_text_counted(platform::Utf8View text, norvel_language::SupportLang lang,
                                                         std::span<const TSRange> ranges, ParseMeter& meter) {
  auto owned = copy_to_parse(text, meter);
  if (!owned) return std::unexpected(owned.error());
  return parse_counted(std::move(*owned), norvel_language::ts_language_of(lang), ranges, nullptr, meter);
}

std::expected<SyntaxRoot, ParseError> reparse_text(platform::Utf8View text, norvel_language::SupportLang lang,
                                                   const SyntaxRoot& previous, ParseMeter& meter) {
  const norvel_language::LanguageHandle language = norvel_language::ts_language_of(lang);
  if (previous.language() != language.get()) return parse_text_counted(text, lang, {}, meter);
  auto owned = copy_to_parse(text, meter);
  if (!owned) return std::unexpected(owned.error());
  const TSInputEdit edit = edit_between(previous.text(), text.str());
  TSTree* edited = ts_tree_copy(previous.tree());
  ts_tree_edit(edited, &edit);
  auto parsed = parse_counted(std::move(*owned), language, {}, edited, meter);
  ts_tree_delete(edited);
  return parsed;
}

}  // namespace norvel_core
