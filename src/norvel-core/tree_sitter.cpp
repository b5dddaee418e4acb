// The per-thread parser map and the parse of a text.
#include "norvel-core/tree_sitter.hpp"

#include <cstdint>
#include <limits>

#include "platform/alloc/parse_allocator.hpp"
#include "platform/invariant.hpp"

namespace norvel_core {

std::string_view to_string(ParseError error) {
  switch (error) {
    case ParseError::IncompatibleLanguage: return "incompatible `Language` is assigned to a `Parser`.";
    case ParseError::NoTree: return "general error when tree-sitter fails to parse.";
  }
  return "";
}

namespace {

// tree-sitter's allocator is process-wide and must not change once it has allocated: it is set
// before the first parser of the process is made, and every tree comes after a parser.
void use_parse_allocator() {
  static const bool installed = [] {
    const platform::AllocatorFunctions functions = platform::parse_allocator();
    ts_set_allocator(functions.malloc, functions.calloc, functions.realloc, functions.free);
    return true;
  }();
  (void)installed;
}

}  // namespace

ParserMap::~ParserMap() {
  for (Entry& entry : entries_) ts_parser_delete(entry.parser);
}

std::expected<TSParser*, ParseError> ParserMap::parser_for(norvel_language::LanguageHandle language) {
  for (Entry& entry : entries_) {
    if (entry.language.get() == language.get()) return entry.parser;  // `language` is released here
  }
  const std::uint32_t abi = ts_language_abi_version(language.get());
  if (abi < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || abi > TREE_SITTER_LANGUAGE_VERSION) {
    return std::unexpected(ParseError::IncompatibleLanguage);
  }
  use_parse_allocator();
  TSParser* parser = ts_parser_new();
  if (!ts_parser_set_language(parser, language.get())) {
    ts_parser_delete(parser);
    return std::unexpected(ParseError::IncompatibleLanguage);
  }
  entries_.push_back(Entry{std::move(language), parser});
  return parser;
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

std::expected<SyntaxRoot, ParseError> parse_owned(std::string owned, norvel_language::LanguageHandle language,
                                                  std::span<const TSRange> ranges) {
  // tree-sitter counts bytes in 32 bits: a longer text cannot be represented in a tree.
  if (owned.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(ParseError::NoTree);
  TSTree* tree = nullptr;
  {
    ParserMapLease map = thread_parser_for();
    auto parser = map->parser_for(std::move(language));
    if (!parser) return std::unexpected(parser.error());
    ts_parser_reset(*parser);
    if (!ranges.empty() &&
        !ts_parser_set_included_ranges(*parser, ranges.data(), static_cast<std::uint32_t>(ranges.size()))) {
      return std::unexpected(ParseError::NoTree);
    }
    ReadPayload payload{owned.data(), static_cast<std::uint32_t>(owned.size())};
    TSInput input{};
    input.payload = &payload;
    input.read = read_rest;
    input.encoding = TSInputEncodingUTF8;
    input.decode = nullptr;
    tree = ts_parser_parse(*parser, nullptr, input);
    // the next parse on this thread sees the whole text again
    if (!ranges.empty() && !ts_parser_set_included_ranges(*parser, nullptr, 0)) {
      if (tree != nullptr) ts_tree_delete(tree);
      return std::unexpected(ParseError::NoTree);
    }
  }
  if (tree == nullptr) return std::unexpected(ParseError::NoTree);
  return SyntaxRoot(std::move(owned), tree);
}

}  // namespace

std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8String text, norvel_language::LanguageHandle language) {
  return parse_owned(text.release(), std::move(language), {});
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

std::expected<SyntaxRoot, ParseError> parse_text_ranges(platform::Utf8View text, norvel_language::SupportLang lang,
                                                        std::span<const TSRange> ranges) {
  return parse_owned(std::string(text.str()), norvel_language::ts_language_of(lang), ranges);
}

}  // namespace norvel_core
