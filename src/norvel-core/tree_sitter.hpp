// Parsing for the engine: each thread keeps one tree-sitter parser per grammar in its parser
// map, and a text is parsed with the parser of its language. The parses of files to scan are
// counted instead: each runs on a parser of its own and stops once its work passes a budget.
#pragma once

#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "norvel-core/parse_work.hpp"
#include "norvel-core/source.hpp"
#include "norvel-language/parsers.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_core {

enum class ParseError {
  IncompatibleLanguage,  // "incompatible `Language` is assigned to a `Parser`."
  NoTree,                // "general error when tree-sitter fails to parse."
  OverBudget,            // "the parse stopped: it did more work than its budget allows."
  ScannerStateLost,      // "the parse stopped: the grammar's scanner could not keep its state."
  OutOfMemory,           // "the parse stopped: the system refused it memory."
};

std::string_view to_string(ParseError error);

// One thread's parsers, one per grammar, created on first use and kept for the thread's life.
class ParserMap {
 public:
  ParserMap() = default;
  ParserMap(const ParserMap&) = delete;
  ParserMap& operator=(const ParserMap&) = delete;
  ~ParserMap();

  // The parser set to `language`, created when the map has none; a known language's
  // handle is released. Fails when the grammar's ABI is outside what the runtime reads.
  std::expected<TSParser*, ParseError> parser_for(norvel_language::LanguageHandle language);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    norvel_language::LanguageHandle language;
    TSParser* parser;
  };
  std::vector<Entry> entries_;
  friend class ParserMapLease;
  bool leased_ = false;
};

// Exclusive use of the calling thread's parser map for the duration of one parse.
class ParserMapLease {
 public:
  explicit ParserMapLease(ParserMap& map);
  ParserMapLease(const ParserMapLease&) = delete;
  ParserMapLease& operator=(const ParserMapLease&) = delete;
  ~ParserMapLease() { map_.leased_ = false; }
  ParserMap* operator->() const { return &map_; }
  ParserMap& operator*() const { return map_; }

 private:
  ParserMap& map_;
};

// The calling thread's parser map, created empty on first use and released at thread exit.
ParserMapLease thread_parser_for();

// Parses `text` with the thread's parser of `language`; the root keeps the text (a borrowed
// view is copied, an owned string is moved in). A tree with error or missing nodes is a success.
std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8String text, norvel_language::LanguageHandle language);
std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8String text, norvel_language::SupportLang lang);
std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8View text, norvel_language::LanguageHandle language);
std::expected<SyntaxRoot, ParseError> parse_text(platform::Utf8View text, norvel_language::SupportLang lang);

// The bound and the count of a counted parse. A counted parse runs on a parser made for it and
// deleted after it, never on the thread's own: a parser keeps pools and buffers from one parse
// to the next, and what a parse allocates would then depend on what the thread parsed before.
struct ParseMeter {
  // the parse stops as soon as its work exceeds this (no budget lets a scanner state be lost)
  ParseWork budget{
      .steps = UINT64_MAX, .bytes = UINT64_MAX, .scanner = UINT64_MAX, .recoveries = UINT64_MAX, .states_lost = 0};
  ParseWork spent;  // the parse's work, up to where it stopped
};

// A counted parse of `text`: the whole text when `ranges` is empty, else only those ranges (in
// text order, not overlapping; refused ranges give `NoTree`). Past the meter's budget it stops
// with `OverBudget`, or `ScannerStateLost` when a scanner state could not be kept, also when the
// parser ends before its next report would have seen it; and with `OutOfMemory` when the system
// refused it memory (see parse_work.hpp), after which the thread parses on as before.
std::expected<SyntaxRoot, ParseError> parse_text_counted(platform::Utf8View text, norvel_language::SupportLang lang,
                                                         std::span<const TSRange> ranges, ParseMeter& meter);

// The edit that turns `before` into `after`: the one byte range between their longest common
// prefix and suffix (both kept to whole UTF-8 characters), with its rows and byte columns.
TSInputEdit edit_between(std::string_view before, std::string_view after);

// A counted parse of `text` as the next version of `previous`'s text, a whole parse of the same
// language: the edit between the two texts is applied to a copy of the previous tree, and
// tree-sitter reparses only what the edit touches; `previous` is left as it was. A previous tree
// of another language is ignored (a fresh parse).
std::expected<SyntaxRoot, ParseError> reparse_text(platform::Utf8View text, norvel_language::SupportLang lang,
                                                   const SyntaxRoot& previous, ParseMeter& meter);

}  // namespace norvel_core
