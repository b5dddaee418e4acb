// Transformations as the rule core builds them: the one-line form with every error sentence,
// compilation of sources, and evaluation order with cycles.
#include "norvel-config/transform_build.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "norvel-config/transform_parse.hpp"
#include "platform/overloaded.hpp"

namespace {

using norvel_config::Transformation;
using norvel_config::TransformMap;
using norvel_config::TransformObject;
using norvel_language::SupportLang;

// A compact spelling of a parsed transformation.
std::string spell(const TransformObject& object) {
  // Writes an absent optional as `-`, which keeps it visible in the expected text: `substring $A 2
  // -` has a start and no end.
  auto opt = [](const auto& value) -> std::string {
    if (!value) return "-";
    return fmt::format("{}", *value);
  };
  // The visitor has no catch-all, so a new kind of transformation fails to compile here until it
  // gets a spelling.
  return std::visit(
      platform::Overloaded{
          [&](const norvel_config::Substring<std::string>& s) {
            return fmt::format("substring {} {} {}", s.source, opt(s.start_char), opt(s.end_char));
          },
          [&](const norvel_config::Replace<std::string>& r) {
            // The slashes mark where the pattern ends, which matters when `by` is blank: `/\s+/`
            // followed by two spaces is the delimiter and then a replacement of one space.
            return fmt::format("replace {} /{}/ {}", r.source, r.replace.pattern(), r.by);
          },
          [&](const norvel_config::Convert<std::string>& c) {
            std::string separators = "-";
            // An absent list stays `-` and an empty one becomes `[]`, so the two cannot be
            // confused. Each name is closed by a semicolon, giving `[caseChange;dash;]`.
            if (c.separated_by) {
              separators = "[";
              for (auto s : *c.separated_by) separators += std::string(norvel_config::separator_name(s)) + ";";
              separators += "]";
            }
            return fmt::format("convert {} {} {}", c.source, norvel_config::string_case_name(c.to_case), separators);
          },
          [&](const norvel_config::Rewrite<std::string>& r) {
            // Here the semicolon stands between the names only, so two rewriters read `[a;b]`,
            // unlike the separators of `convert`.
            return fmt::format("rewrite {} [{}] {}", r.source, fmt::join(r.rewriters, ";"), opt(r.join_by));
          },
      },
      object);
}

// One line of input and the single string that `parse_outcome` must return for it, whether parsing
// succeeds or fails.
struct ParseRow {
  std::string text;
  std::string expected;  // the spelling, or the error chain joined by " / "
};

// Folds success and failure into one string so that a single table can hold both. An error is
// written with its causes after it, outermost first, as in `Invalid argument value. / EOF while
// parsing a value`.
std::string parse_outcome(const std::string& text) {
  auto parsed = norvel_config::parse_transform_string(text);
  if (parsed) return spell(*parsed);
  return fmt::format("{}", fmt::join(platform::chain(parsed.error()).messages(), " / "));
}

TEST(TransformString, ParsesOrFailsWithItsSentence) {
  // The rows show which check comes first. Splitting precedes the lookup of the kind, so `trim($A,
  // word)` is a syntax error while `trim($A, startChar=1)` is an unknown transformation. The comma
  // after the source is required even when no argument follows: `substring($A,)` parses and
  // `substring($A)` does not. Quotes keep a value a string, so `'1'` is no integer, and 3000000000
  // is refused because an i32 ends at 2147483647.
  const ParseRow rows[] = {
      {"substring($A, startChar=1, endChar=-1)", "substring $A 1 -1"},
      {"substring($A, startChar=1, endChar=-1", "substring $A 1 -1"},  // closing parenthesis may be missing
      {"  substring ( $A ,startChar = 2 ) ", "substring $A 2 -"},
      {"substring($A,)", "substring $A - -"},
      {"substring($A, startChar=1, startChar=3)", "substring $A 3 -"},  // the last of a repeated key wins
      {"substring($A)", "`substring($A)` has syntax error."},
      {"substring $A, startChar=1", "`substring $A, startChar=1` has syntax error."},
      {" substring($A, word)", "` substring($A, word)` has syntax error."},  // written as is, not trimmed
      {"substring($A, startChar='1)", "`substring($A, startChar='1)` has syntax error."},
      {"convert($A, separatedBy=[dash, toCase=x)", "`convert($A, separatedBy=[dash, toCase=x)` has syntax error."},
      {"trim($A, startChar=1)", "`trim` is not a valid transformation."},
      {"trim($A, word)", "`trim($A, word)` has syntax error."},  // arguments are split before the kind is known
      {"(x, a=1)", "`` is not a valid transformation."},
      {"substring($A, start=1)", "`start` is not a valid argument."},
      {"convert($A, separatedBy=[dash])", "Argument `to_case` is required."},
      {"replace($A, by=x)", "Argument `replace` is required."},
      {"replace($A, replace=x)", "Argument `by` is required."},
      {"replace($A,)", "Argument `replace` is required."},
      {"substring($A, startChar=one)", "Invalid argument value. / invalid type: string \"one\", expected i32"},
      {"substring($A, startChar=)", "Invalid argument value. / EOF while parsing a value"},
      {"substring($A, startChar='1')", "Invalid argument value. / invalid type: string \"1\", expected i32"},
      {"substring($A, startChar=3000000000)",
       "Invalid argument value. / invalid value: integer `3000000000`, expected i32"},
      {"convert($A, toCase=snake)",
       "Invalid argument value. / unknown variant `snake`, expected one of `lowerCase`, `upperCase`, `capitalize`, "
       "`camelCase`, `snakeCase`, `kebabCase`, `pascalCase`"},
      {"convert($A, toCase=snakeCase, separatedBy=dash)",
       "Invalid argument value. / invalid type: string \"dash\", expected a sequence"},
      {"convert($A, toCase=snakeCase, separatedBy=[caseChange, dash])", "convert $A snakeCase [caseChange;dash;]"},
      {"convert($A, toCase=kebabCase, separatedBy=[])", "convert $A kebabCase []"},
      {"convert($A, toCase=3)", "Invalid argument value. / invalid type: integer `3`, expected enum StringCase"},
      {"replace($A, replace='(', by=x)", "Invalid regex. / regex parse error at byte 0: unclosed group"},
      {"replace($A, replace='\\s+', by=' ')", "replace $A /\\s+/  "},
      {"replace($A, replace=\"[a-z]+\", by=<$0>)", "replace $A /[a-z]+/ <$0>"},
      // a value that starts with a bracket ends at the first closing one
      {"replace($A, replace=[a-z]+, by=$0)", "`+, by` is not a valid argument."},
      {"replace($A, replace=a, by=123)", "replace $A /a/ 123"},  // a text is taken as written
      {"rewrite($$$ARGS, rewriters=[a, b], joinBy=', ')", "rewrite $$$ARGS [a;b] , "},
      {"rewrite($A, rewriters=r)", "Invalid argument value. / invalid type: string \"r\", expected a sequence"},
      {"rewrite($A, joinBy=x)", "Argument `rewriters` is required."},
  };
  // The input is streamed because several rows share the same expected sentence, which alone would
  // not tell which one failed.
  for (const ParseRow& row : rows) EXPECT_EQ(parse_outcome(row.text), row.expected) << row.text;
}

// Spells the built list in its evaluation order as `name<source` pairs, so one comparison checks
// both the compiled sources and the order. Errors use the same joined chain as `parse_outcome`.
std::string build_outcome(const TransformMap& map, SupportLang lang = SupportLang::JavaScript) {
  auto list = norvel_config::build_transform_list(map, lang);
  if (!list) return fmt::format("{}", fmt::join(platform::chain(list.error()).messages(), " / "));
  std::string out;
  for (const auto& [name, transform] : *list)
    out += (out.empty() ? "" : " ") + name + "<" + std::string(transform.source_name());
  return out;
}

// Holds the one-line form unparsed; a malformed form shows up only when `build_transform_list`
// runs.
Transformation text(std::string form) { return Transformation{std::move(form)}; }

TEST(TransformList, SourcesAreCompiledAndOrdered) {
  // `A` is no key of the map, so it is taken as a captured variable and puts no constraint on the
  // order. The source name comes back without its `$`.
  EXPECT_EQ(build_outcome({{"B", text("substring($A, startChar=1)")}}), "B<A");
  // a transformation comes after the one it reads, wherever the two stand
  EXPECT_EQ(build_outcome({{"A2", text("substring($C3, startChar=1)")},
                           {"B1", text("substring($A2, startChar=1)")},
                           {"C3", text("substring($X, startChar=1)")}}),
            "C3<X A2<C3 B1<A2");
  // sources are written with `$` in every language
  EXPECT_EQ(build_outcome({{"B", text("convert($$$ARGS, toCase=upperCase)")}}, SupportLang::Python), "B<ARGS");
  // A parse error keeps its own sentence and gains an outer one that names the step that failed.
  EXPECT_EQ(build_outcome({{"B", text("trim($A, x=1)")}}),
            "Cannot parse transform string. / `trim` is not a valid transformation.");
}

TEST(TransformList, SourcesThatNameNoVariableAreRefused) {
  // A leading `$` is not enough: names that start with an underscore or a lowercase letter are
  // refused as well, and so is a bare `$` or `$$$`.
  for (const std::string source : {"A", "$", "", "$_", "$_X", "$$$", "$$$_REST", "$a"}) {
    // The empty entry yields `substring(, startChar=1)`, which still parses; it is the compilation
    // of the source that refuses it.
    EXPECT_EQ(build_outcome({{"B", text(fmt::format("substring({}, startChar=1)", source))}}),
              fmt::format("source `{}` should be $-prefixed.", source))
        << source;
  }
}

TEST(TransformList, CyclesAreRefused) {
  // A transformation that reads its own result is the shortest cycle.
  EXPECT_EQ(build_outcome({{"A", text("substring($A, startChar=1)")}}), "`A` has a cyclic dependency.");
  const std::string two =
      build_outcome({{"A", text("substring($B, startChar=1)")}, {"B", text("substring($A, startChar=1)")}});
  // Both names lie on the cycle, so either may be reported; the test does not fix where the search
  // starts.
  EXPECT_TRUE(two == "`A` has a cyclic dependency." || two == "`B` has a cyclic dependency.") << two;
}

// T0 reads T1, T1 reads T2 and so on up to T19999, which reads T20000. That last name is no key,
// so the chain ends there instead of closing into a cycle.
TEST(TransformList, LongChainsAreOrderedWithoutRecursion) {
  TransformMap chain;
  // A search that called itself once per link would nest 20000 calls deep on this chain.
  constexpr int kLength = 20000;
  for (int i = 0; i < kLength; ++i)
    chain.emplace(fmt::format("T{}", i), text(fmt::format("substring($T{}, startChar=1)", i + 1)));
  auto list = norvel_config::build_transform_list(chain, SupportLang::JavaScript);
  // Stops the test on an error, since the lines below dereference the result.
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), static_cast<std::size_t>(kLength));
  // Each entry must follow the one it reads, so a chain has just one valid order: T19999 first and
  // T0 last.
  EXPECT_EQ(list->front().first, fmt::format("T{}", kLength - 1));
  EXPECT_EQ(list->back().first, "T0");
}

}  // namespace
