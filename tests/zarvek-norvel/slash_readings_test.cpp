// A "/" whose reading the code before it does not prove: the region scan reads it both ways and
// gives up where the readings part, so that every file of the table (every such context in both
// readings, with each kind of text after the "/" that a regular expression may hide) gives the
// findings of the whole parse in JavaScript, TypeScript and TSX; and where nothing follows that
// a regular expression could hide, the scan keeps its regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-language/support_lang.hpp"
#include "rule_set_fixture.hpp"
#include "support/slash_contexts.hpp"
#include "switch_combinations.hpp"
#include "zarvek-norvel/js_regions.hpp"
#include "zarvek-norvel/language.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::JsDialect;
using zarvek_norvel::testing::describe;
using zarvek_norvel::testing::RuleSpec;
using zarvek_testing::slash_files;

struct Grammar {
  unsigned bit;
  SupportLang lang;
  JsDialect dialect;
  const char* path;
};

constexpr Grammar kGrammars[] = {{zarvek_testing::kJs, SupportLang::JavaScript, JsDialect::JavaScript, "a.js"},
                                 {zarvek_testing::kTs, SupportLang::TypeScript, JsDialect::TypeScript, "a.ts"},
                                 {zarvek_testing::kTsx, SupportLang::Tsx, JsDialect::Tsx, "a.tsx"}};

std::vector<RuleSpec> rules() {
  std::vector<RuleSpec> specs;
  for (const Grammar& grammar : kGrammars) {
    specs.push_back(
        RuleSpec{grammar.lang, std::string("in-function-") + grammar.path,
                 R"j({"pattern": "console.$M($$$)", "inside": {"kind": "function_declaration", "stopBy": "end"}})j"});
  }
  return specs;
}

bool reads_without_error(const Grammar& grammar, const std::string& text) {
  const auto valid = platform::Utf8View::validate(text);
  if (!valid) return false;
  const auto parsed = zarvek_norvel::parse_source(grammar.lang, *valid, {});
  return parsed && !parsed->root.root().has_error();
}

std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n\n") : std::string(1, c);
  return out;
}

// The files of `files` that a grammar reads without error, scanned with regions and without:
// the number compared, and a failure for each whose findings differ (the first eight shown).
std::size_t expect_findings_of_the_whole_parse(const std::vector<zarvek_testing::SlashFile>& files) {
  const auto whole = zarvek_norvel::testing::rule_set(
      rules(), zarvek_norvel::ScanSwitches{.prefilter = false, .regions = false, .subtree_skipping = false});
  const auto regions = zarvek_norvel::testing::rule_set(rules());
  std::size_t compared = 0;
  std::size_t differing = 0;
  for (const zarvek_testing::SlashFile& file : files) {
    for (const Grammar& grammar : kGrammars) {
      if ((file.dialects & grammar.bit) == 0 || !reads_without_error(grammar, file.text)) continue;
      ++compared;
      const std::string expected = describe(zarvek_norvel::testing::scan(whole, grammar.path, file.text));
      const std::string found = describe(zarvek_norvel::testing::scan(regions, grammar.path, file.text));
      if (found != expected && differing++ < 8) {
        ADD_FAILURE() << grammar.path << ": " << file.description << ":\n"
                      << found << "instead of\n"
                      << expected << "in\n"
                      << shown(file.text);
      }
    }
  }
  EXPECT_EQ(differing, 0u) << "files whose findings differ from the whole parse";
  return compared;
}

TEST(SlashReadings, EveryContextInBothReadingsGivesTheFindingsOfTheWholeParse) {
  const std::vector<zarvek_testing::SlashFile> files = slash_files();
  const std::size_t compared = expect_findings_of_the_whole_parse(files);
  // most of the table is valid code, so that the comparison covers it
  EXPECT_GT(compared, files.size());
  std::size_t plain = 0;
  for (const zarvek_testing::SlashFile& file : files) {
    if (!file.plain) continue;
    for (const Grammar& grammar : kGrammars) {
      if ((file.dialects & grammar.bit) == 0 || !reads_without_error(grammar, file.text)) continue;
      // with nothing that a regular expression could hide, both readings agree: regions stay
      ++plain;
      EXPECT_FALSE(zarvek_norvel::js_regions(file.text, 0, file.text.size(), 0, false, grammar.dialect).suspect)
          << grammar.path << ": " << file.description << "\n"
          << shown(file.text);
    }
  }
  EXPECT_GT(plain, 40u);
}

// A "<" that opens an element where an expression may start: after `extends` too, but in TSX,
// and after a keyword glued to white space outside ASCII.
TEST(SlashReadings, AnElementWhereAnExpressionMayStartGivesTheFindingsOfTheWholeParse) {
  const std::vector<zarvek_testing::SlashFile> files = zarvek_testing::element_files();
  EXPECT_GE(expect_findings_of_the_whole_parse(files), files.size());
}

}  // namespace
