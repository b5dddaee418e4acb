// The scan's shortcuts change no finding: every combination of prefilter, regions and subtree
// skipping gives the same findings for rules of every language with a grammar over the files in
// data/equivalence (relational, composite, positional and kind-only rules included), and over
// those files mutated as editors and users leave them: every kind of white space that a grammar
// skips put between tokens, and closing brackets or semicolons left out, which the parser then
// supplies as missing tokens.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "hit_groups_text.hpp"
#include "platform/text/utf8.hpp"
#include "rule_set_fixture.hpp"
#include "switch_combinations.hpp"
#include "zarvek-norvel/rule_loading.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::ScanSwitches;
using zarvek_norvel::testing::describe;
using zarvek_norvel::testing::name_of;
using zarvek_norvel::testing::RuleSpec;
using zarvek_norvel::testing::switch_combinations;

std::vector<RuleSpec> equivalence_rules() {
  const auto rule = [](SupportLang lang, std::string id, std::string text) {
    return RuleSpec{lang, std::move(id), std::move(text), "at $A"};
  };
  const SupportLang js = SupportLang::JavaScript;
  const SupportLang ts = SupportLang::TypeScript;
  const SupportLang py = SupportLang::Python;
  return {
      rule(js, "js-console", R"j({"pattern": "console.$A($$$)"})j"),
      rule(js, "js-log-in-function",
           R"j({"pattern": "console.log($A)", "inside": {"kind": "function_declaration", "stopBy": "end"}})j"),
      rule(js, "js-function-with-return",
           R"j({"kind": "function_declaration", "has": {"pattern": "return $A", "stopBy": "end"}})j"),
      rule(js, "js-first-statement", R"j({"kind": "expression_statement", "nthChild": 1})j"),
      rule(js, "js-after-let", R"j({"kind": "expression_statement", "follows": {"kind": "lexical_declaration"}})j"),
      rule(js, "js-before-return", R"j({"kind": "expression_statement", "precedes": {"pattern": "return $A"}})j"),
      rule(js, "js-debugger", R"j({"kind": "debugger_statement"})j"),
      rule(js, "js-fetch-or-xhr",
           R"j({"any": [{"pattern": "fetch($A)"}, {"kind": "new_expression", "regex": "XMLHttpRequest"}]})j"),
      RuleSpec{js, "js-util-log",
               R"j({"matches": "is-log", "inside": {"kind": "function_declaration", "stopBy": "end"}})j", "at $A",
               norvel_config::NorvelSeverity::Warning, std::nullopt, std::nullopt, std::nullopt,
               R"j({"is-log": {"pattern": "console.log($A)"}})j"},
      rule(js, "js-not-in-if",
           R"j({"pattern": "alert($A)", "not": {"inside": {"kind": "if_statement", "stopBy": "end"}}})j"),
      rule(ts, "ts-console", R"j({"pattern": "console.$A($$$)"})j"),
      rule(ts, "ts-any-type", R"j({"pattern": "let $A: any = $B"})j"),
      rule(ts, "ts-method-in-class",
           R"j({"kind": "method_definition", "inside": {"kind": "class_body"}, "has": {"regex": "^get"}})j"),
      rule(SupportLang::Tsx, "tsx-onclick", R"j({"pattern": "<$A onClick={$B} />"})j"),
      rule(py, "py-print", R"j({"pattern": "print($A)"})j"),
      rule(py, "py-print-in-def",
           R"j({"pattern": "print($A)", "inside": {"pattern": "def $F(): $$$B", "stopBy": "end"}})j"),
      rule(py, "py-def-with-return",
           R"j({"kind": "function_definition", "has": {"kind": "return_statement", "stopBy": "end"}})j"),
      rule(py, "py-dict-return", R"j({"pattern": "return dict($$$A)"})j"),
      rule(py, "py-class-base", R"j({"kind": "class_definition", "has": {"field": "superclasses", "regex": "Base"}})j"),
      RuleSpec{py, "py-util-call", R"j({"any": [{"matches": "dict-call"}, {"pattern": "len($A)"}]})j", "at $A",
               norvel_config::NorvelSeverity::Warning, std::nullopt, std::nullopt, std::nullopt,
               R"j({"dict-call": {"pattern": "dict($$$A)"}})j"},
      rule(py, "py-second-stmt", R"j({"kind": "expression_statement", "nthChild": 2})j"),
      rule(py, "py-assign-then-call", R"j({"pattern": "$A = $B", "precedes": {"pattern": "print($C)"}})j"),
      rule(SupportLang::Bash, "bash-rm", R"j({"pattern": "rm -rf $A"})j"),
      // alone, `printf($$$A)` reads as a macro type specifier: the format argument makes it a call
      rule(SupportLang::C, "c-printf", R"j({"pattern": "printf($F, $$$A)"})j"),
      rule(SupportLang::Css, "css-important", R"j({"kind": "important"})j"),
      // alone, `fmt.Println(x)` reads as a type conversion: a function body makes it a call
      rule(SupportLang::Go, "go-println",
           R"j({"pattern": {"context": "func f() { fmt.Println($$$A) }", "selector": "call_expression"}})j"),
      rule(SupportLang::Hcl, "hcl-resource", R"j({"kind": "block", "regex": "^resource"})j"),
      rule(SupportLang::Html, "html-script", R"j({"kind": "script_element"})j"),
      rule(SupportLang::Java, "java-println", R"j({"pattern": "System.out.println($A)"})j"),
      rule(SupportLang::Json, "json-debug", R"j({"kind": "pair", "has": {"regex": "debug"}})j"),
      rule(SupportLang::Lua, "lua-print", R"j({"pattern": "print($A)"})j"),
      rule(SupportLang::Rust, "rust-unwrap", R"j({"pattern": "$A.unwrap()"})j"),
      rule(SupportLang::Yaml, "yaml-latest", R"j({"kind": "block_mapping_pair", "regex": "latest"})j"),
      // whole calls and statements: their chains end in a closing token that a parser meeting
      // the file without it may supply as missing
      rule(js, "js-push-item", R"j({"pattern": "this.items.push(item)"})j"),
      rule(ts, "ts-debug-retries", R"j({"pattern": "console.debug(\"retries\", n)"})j"),
      rule(py, "py-print-total", R"j({"pattern": "print(total)"})j"),
      rule(SupportLang::C, "c-return-zero", R"j({"pattern": "return 0;"})j"),
      rule(SupportLang::Java, "java-println-n", R"j({"pattern": "System.out.println(n);"})j"),
      rule(SupportLang::Rust, "rust-parse-unwrap", R"j({"pattern": "text.parse().unwrap()"})j"),
  };
}

struct Fixture {
  std::string path;  // as the scan sees it
  std::string text;
  std::string mutation;  // what was changed in the file, shown when its findings differ
};

// The files of a folder of the test data: data/equivalence by default.
std::vector<Fixture> fixture_files(const std::string& folder_name = "equivalence") {
  std::vector<Fixture> fixtures;
  const std::filesystem::path folder = std::filesystem::path(ZARVEK_TEST_DATA) / folder_name;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    fixtures.push_back(Fixture{entry.path().filename().string(),
                               std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                               ""});
  }
  std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) { return a.path < b.path; });
  return fixtures;
}

// The characters that some grammar skips between tokens, beyond the plain space: a byte-order
// mark, the no-break space, the spaces U+2000 to U+200A, the ideographic space, the vertical tab
// and the form feed.
std::vector<std::string> gap_characters() {
  std::vector<std::string> gaps{"\xEF\xBB\xBF", "\xC2\xA0"};
  for (char32_t c = 0x2000; c <= 0x200A; ++c) gaps.push_back(platform::utf8_encode(c));
  gaps.push_back("\xE3\x80\x80");
  gaps.push_back("\x0B");
  gaps.push_back("\x0C");
  return gaps;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// `text` with `gap` put at token gaps: in place of every space between two other characters of
// a line (not the indentation), and between a word and the "(" or "=" after it.
std::string with_gaps(const std::string& text, const std::string& gap) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool inner_space = c == ' ' && i > 0 && i + 1 < text.size() && text[i - 1] != ' ' && text[i - 1] != '\n' &&
                             text[i + 1] != ' ' && text[i + 1] != '\n';
    if (inner_space) {
      out += gap;
      continue;
    }
    if ((c == '(' || c == '=') && i > 0 && is_word_char(text[i - 1])) out += gap;
    out += c;
  }
  return out;
}

bool is_closer(char c) { return c == ')' || c == ']' || c == '}' || c == ';'; }

// `text` without the closing brackets and semicolons whose place among them is `phase` modulo 3:
// each file loses some, at different places in each of the three variants.
std::string without_closers(const std::string& text, std::size_t phase) {
  std::string out;
  std::size_t seen = 0;
  for (const char c : text) {
    if (is_closer(c) && seen++ % 3 == phase) continue;
    out += c;
  }
  return out;
}

// Every fixture mutated: once per gap character, once with a byte-order mark in front, three
// times without some of its closing brackets and semicolons, and once without each of them
// alone (a parser recovers from one missing token by supplying it, from many mostly not).
std::vector<Fixture> mutated(const std::vector<Fixture>& fixtures) {
  std::vector<Fixture> out;
  const std::vector<std::string> gaps = gap_characters();
  for (const Fixture& fixture : fixtures) {
    out.push_back(Fixture{fixture.path, "\xEF\xBB\xBF" + fixture.text, "a byte-order mark"});
    for (const std::string& gap : gaps) out.push_back(Fixture{fixture.path, with_gaps(fixture.text, gap), "gaps"});
    for (std::size_t phase = 0; phase < 3; ++phase) {
      out.push_back(Fixture{fixture.path, without_closers(fixture.text, phase), "closers left out"});
    }
    for (std::size_t at = 0; at < fixture.text.size(); ++at) {
      if (is_closer(fixture.text[at]))
        out.push_back(Fixture{fixture.path, std::string(fixture.text).erase(at, 1), "a closer left out"});
    }
  }
  return out;
}

// Scans every fixture with every set and expects the findings of the first (every shortcut off)
// from all the others; returns the findings per fixture.
std::vector<std::string> expect_same_findings(const std::vector<zarvek_norvel::NorvelRuleSet>& sets,
                                              const std::vector<Fixture>& fixtures) {
  const std::vector<ScanSwitches> combinations = switch_combinations();
  std::vector<std::string> references;
  for (const Fixture& fixture : fixtures) {
    references.push_back(describe(zarvek_norvel::testing::scan(sets[0], fixture.path, fixture.text)));
    for (std::size_t i = 1; i < sets.size(); ++i) {
      EXPECT_EQ(describe(zarvek_norvel::testing::scan(sets[i], fixture.path, fixture.text)), references.back())
          << fixture.path << (fixture.mutation.empty() ? "" : " (" + fixture.mutation + ")") << " with "
          << name_of(combinations[i]);
    }
  }
  return references;
}

TEST(ScanEquivalence, EverySwitchCombinationGivesTheSameFindings) {
  std::vector<zarvek_norvel::NorvelRuleSet> sets;
  for (const ScanSwitches& switches : switch_combinations()) {
    sets.push_back(zarvek_norvel::testing::rule_set(equivalence_rules(), switches));
  }
  const std::vector<Fixture> fixtures = fixture_files();
  const std::vector<std::string> references = expect_same_findings(sets, fixtures);
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    EXPECT_NE(references[i], "") << fixtures[i].path << ": the fixture should give findings";
  }
  EXPECT_GE(fixtures.size(), 15u);
  // the shortcuts were taken somewhere: regions parsed, subtrees skipped
  const auto& all_on = sets[7].counters();
  EXPECT_GT(all_on.region_files.load(), 0u);
  EXPECT_GT(all_on.subtree_skip_files.load(), 0u);
}

// The built-in catalog's rule documents as one set.
zarvek_norvel::NorvelRuleSet builtin_rule_set(const ScanSwitches& switches) {
  const std::filesystem::path folder = std::filesystem::path(ZARVEK_SOURCE_DIR) / "lint" / "rules";
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".yml") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    texts.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::sort(texts.begin(), texts.end());
  std::vector<zarvek_norvel::CompiledNorvelRule> rules;
  for (const std::string& text : texts) {
    auto loaded = zarvek_norvel::load_norvel_rules(text);
    if (!loaded) {
      ADD_FAILURE() << loaded.error().display();
      continue;
    }
    for (auto& rule : *loaded) rules.push_back(std::move(rule));
  }
  return zarvek_norvel::build_norvel_rule_set(std::move(rules), switches);
}

// The sets of every built-in rule document, one per switch combination.
std::vector<zarvek_norvel::NorvelRuleSet> builtin_sets() {
  std::vector<zarvek_norvel::NorvelRuleSet> sets;
  for (const ScanSwitches& switches : switch_combinations()) sets.push_back(builtin_rule_set(switches));
  return sets;
}

// Each fixture placed where the built-in documents' `files` and `ignores` globs take it in or
// leave it out.
std::vector<Fixture> placed_for_builtin_rules(const std::vector<Fixture>& fixtures) {
  std::vector<Fixture> placed;
  for (const Fixture& fixture : fixtures) {
    if (fixture.path == "service.ts") placed.push_back(Fixture{"src/service.test.ts", fixture.text, fixture.mutation});
    for (const std::string folder_name : {"", "pkg/core/", "pkg/api/v1/routers/", "pkg/api/schemas/requests/",
                                          "pkg/api/schemas/responses/", "pkg/tests/"}) {
      placed.push_back(Fixture{folder_name + fixture.path, fixture.text, fixture.mutation});
    }
  }
  return placed;
}

TEST(ScanEquivalence, BuiltinRulesGiveTheSameFindingsUnderEverySwitch) {
  const std::vector<std::string> references =
      expect_same_findings(builtin_sets(), placed_for_builtin_rules(fixture_files()));
  std::string all;
  for (const std::string& reference : references) all += reference;
  for (const std::string id : {"log-get-logger", "log-no-print", "no-dict-call-return", "cli-typed-framework",
                               "api-schema-in-route-module", "api-request-schema-name", "api-schemas-extra-forbid"}) {
    EXPECT_NE(all.find(id + " "), std::string::npos) << id << " should find something:\n" << all;
  }
}

// The project's own rule set under every switch combination: every fixture must give the same
// findings in each, and more than half of them must give some, so that there is something to
// compare.
void expect_same_findings_mostly_some(const std::vector<Fixture>& fixtures) {
  std::vector<zarvek_norvel::NorvelRuleSet> sets;
  for (const ScanSwitches& switches : switch_combinations()) {
    sets.push_back(zarvek_norvel::testing::rule_set(equivalence_rules(), switches));
  }
  const std::vector<std::string> references = expect_same_findings(sets, fixtures);
  std::size_t with_findings = 0;
  for (const std::string& reference : references) with_findings += reference.empty() ? 0 : 1;
  EXPECT_GT(with_findings, fixtures.size() / 2);
}

// The fixtures in the languages that the built-in rules cover.
std::vector<Fixture> builtin_languages_only(const std::vector<Fixture>& fixtures) {
  std::vector<Fixture> kept;
  for (const Fixture& fixture : fixtures) {
    const auto extension = std::filesystem::path(fixture.path).extension();
    if (extension == ".py" || extension == ".ts" || extension == ".tsx" || extension == ".js") {
      kept.push_back(fixture);
    }
  }
  return kept;
}

// The same two rule sets over the mutated fixtures. The mutations must leave findings to compare:
// files whose gaps the grammar skips still match, and so do files missing a closing token.
TEST(ScanEquivalence, MutatedFilesGiveTheSameFindingsUnderEverySwitch) {
  expect_same_findings_mostly_some(mutated(fixture_files()));
}

TEST(ScanEquivalence, BuiltinRulesOnMutatedFilesGiveTheSameFindingsUnderEverySwitch) {
  const std::vector<Fixture> python_and_typescript = builtin_languages_only(fixture_files());
  const std::vector<std::string> references =
      expect_same_findings(builtin_sets(), placed_for_builtin_rules(mutated(python_and_typescript)));
  std::string all;
  for (const std::string& reference : references) all += reference;
  for (const std::string id : {"log-no-print", "no-dict-call-return", "cli-typed-framework"}) {
    EXPECT_NE(all.find(id + " "), std::string::npos) << id << " should find something:\n" << all;
  }
}

// ---- Region shapes: line starts, indentation, line comments and switch bodies ----
// The region scanners cut a file at line starts by reading it as the grammar does; these
// mutations and rules aim at the places where the two could read a text differently.

constexpr SupportLang js = SupportLang::JavaScript;
constexpr SupportLang ts = SupportLang::TypeScript;
constexpr SupportLang py = SupportLang::Python;

// Rules whose matches stand inside each kind of node that narrowing cuts a block at: switch
// cases and defaults, blocks of statements, class bodies and methods, Python definitions.
// Narrowing is tried only when no enabled rule needs whole regions, so these go alone.
std::vector<RuleSpec> narrowing_context_rules() {
  const auto inside = [](SupportLang lang, std::string id, std::string pattern, std::string kind) {
    return RuleSpec{lang, std::move(id),
                    fmt::format(R"j({{"pattern": "{}", "inside": {{"kind": "{}", "stopBy": "end"}}}})j", pattern, kind),
                    "at $A"};
  };
  std::vector<RuleSpec> rules;
  for (const std::string kind :
       {"switch_case", "switch_default", "if_statement", "else_clause", "statement_block", "method_definition",
        "class_body", "arrow_function", "for_in_statement", "labeled_statement", "function_declaration"}) {
    rules.push_back(inside(js, "js-console-in-" + kind, "console.$A($$$)", kind));
  }
  for (const std::string kind : {"switch_case", "switch_default", "method_definition", "class_static_block",
                                 "else_clause", "function_declaration"}) {
    rules.push_back(inside(ts, "ts-console-in-" + kind, "console.$A($$$)", kind));
  }
  for (const std::string kind :
       {"function_definition", "decorated_definition", "class_definition", "block", "if_statement"}) {
    rules.push_back(inside(py, "py-print-in-" + kind, "print($A)", kind));
  }
  return rules;
}

// Rules that match the node around their hit, which must keep its last statements: by its text
// (kept apart from those below, which turn narrowing off for the whole file)...
std::vector<RuleSpec> enclosing_text_rules() {
  const auto text = [](SupportLang lang, std::string id, std::string kind, std::string regex) {
    return RuleSpec{lang, std::move(id), fmt::format(R"j({{"kind": "{}", "regex": "{}"}})j", kind, regex), "text"};
  };
  return {text(js, "js-case-text", "switch_case", "console"),
          text(ts, "ts-method-text", "method_definition", "console"),
          text(py, "py-def-text", "function_definition", "print"),
          text(py, "py-class-text", "class_definition", "print")};
}

// ... and by what it holds.
std::vector<RuleSpec> enclosing_content_rules() {
  const auto holds = [](SupportLang lang, std::string id, std::string kind, std::string pattern) {
    return RuleSpec{lang, std::move(id),
                    fmt::format(R"j({{"kind": "{}", "has": {{"pattern": "{}", "stopBy": "end"}}}})j", kind, pattern),
                    "holds"};
  };
  return {holds(js, "js-case-holds-console", "switch_case", "console.$A($$$)"),
          holds(ts, "ts-default-holds-console", "switch_default", "console.$A($$$)"),
          holds(py, "py-def-holds-print", "function_definition", "print($A)")};
}

// `text` with `inserted` at the start of every line whose number is `phase` modulo `every`.
std::string at_line_starts(const std::string& text, const std::string& inserted, std::size_t every, std::size_t phase) {
  std::string out;
  std::size_t line = 0;
  bool line_start = true;
  for (const char c : text) {
    if (line_start && line++ % every == phase) out += inserted;
    out += c;
    line_start = c == '\n';
  }
  return out;
}

// `text` with each step of four spaces of indentation written as a tab; with `mixed`, as a tab
// on even lines and as one space on odd lines, which a scanner counting bytes reads as one
// level and the grammar (a tab counts eight) does not.
std::string with_tab_indentation(const std::string& text, bool mixed) {
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t spaces = 0;
    while (i + spaces < text.size() && text[i + spaces] == ' ') ++spaces;
    const char step = mixed && line % 2 == 1 ? ' ' : '\t';
    out += std::string(spaces / 4, step) + std::string(spaces % 4, ' ');
    const std::size_t feed = text.find('\n', i + spaces);
    const std::size_t next = feed == std::string::npos ? text.size() : feed + 1;
    out += text.substr(i + spaces, next - i - spaces);
    i = next;
    ++line;
  }
  return out;
}

// `text` with `marker` (a line comment ended by a carriage return or a Unicode line or paragraph
// separator) in front of every line that opens a block or closes one: the grammar reads the
// line's code after the comment; a scanner waiting for a line feed would not see its braces.
std::string comments_before_block_lines(const std::string& text, const std::string& marker) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t feed = text.find('\n', i);
    const std::size_t next = feed == std::string::npos ? text.size() : feed + 1;
    const std::string line = text.substr(i, next - i);
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    const bool block_line = first != std::string::npos && (line[first] == '}' || line[last] == '{');
    out += (block_line ? marker : "") + line;
    i = next;
  }
  return out;
}

// `text` with the labels of its switch bodies rearranged. With `joined`, each line that is a
// label alone ("case 1:", "default:") is joined to the line after it; otherwise a "case 0:" or a
// "default:" line (by turns) goes before every statement line of a switch body that does not
// follow a label, so that statements move from one label to another. Braces are counted per
// line, which the fixtures' switch bodies allow.
std::string with_switch_labels(const std::string& text, bool joined) {
  std::string out;
  std::vector<std::size_t> switch_bodies;  // the brace depths inside which lines are a switch's
  std::size_t depth = 0;
  std::size_t inserted = 0;
  bool after_label = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t feed = text.find('\n', i);
    const std::size_t next = feed == std::string::npos ? text.size() : feed + 1;
    const std::string line = text.substr(i, next - i);
    i = next;
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) {
      out += line;
      continue;
    }
    const std::string_view code = std::string_view(line).substr(first, last + 1 - first);
    const bool label = (code.starts_with("case ") || code.starts_with("default")) && code.ends_with(":");
    const bool in_switch = !switch_bodies.empty() && switch_bodies.back() == depth;
    if (in_switch && label && joined && line.ends_with('\n')) {
      out += line.substr(0, line.size() - 1) + " ";
    } else {
      if (in_switch && !label && !after_label && !joined && code.front() != '}') {
        out += inserted++ % 2 == 0 ? "case 0:\n" : "default:\n";
      }
      out += line;
    }
    after_label = in_switch && label;
    for (const char c : code) {
      if (c == '{') ++depth;
      if (c == '}' && depth > 0) --depth;
      while (!switch_bodies.empty() && switch_bodies.back() > depth) switch_bodies.pop_back();
    }
    if (code.starts_with("switch") && code.ends_with("{")) switch_bodies.push_back(depth);
  }
  return out;
}

// How a mutation's marker reads in a message.
std::string name_of_mark(const std::string& mark) {
  if (mark == "\f") return "a form feed";
  if (mark == "\v") return "a vertical tab";
  if (mark.find('\r') != std::string::npos) return "a carriage return";
  if (mark.find("\xE2\x80\xA8") != std::string::npos) return "U+2028";
  if (mark.find("\xE2\x80\xA9") != std::string::npos) return "U+2029";
  return mark;
}

// Every fixture mutated at its line starts: a form feed in front of each line alone (a form
// feed starts the indentation again, so the file still means the same; one in front of many
// lines makes most scanners give up on the file), form feeds and vertical tabs in front of all
// lines or every third one, tabs and mixed tabs and spaces for indentation, and (JavaScript
// family) line comments ended by a carriage return, U+2028 or U+2029 before the lines of braces
// and switch bodies with their labels rearranged.
std::vector<Fixture> line_start_mutations(const std::vector<Fixture>& fixtures) {
  std::vector<Fixture> out;
  for (const Fixture& fixture : fixtures) {
    const auto lines = static_cast<std::size_t>(std::count(fixture.text.begin(), fixture.text.end(), '\n'));
    for (std::size_t line = 0; line < lines; ++line) {
      out.push_back(Fixture{fixture.path, at_line_starts(fixture.text, "\f", lines, line),
                            fmt::format("a form feed before line {}", line + 1)});
    }
    for (const std::string mark : {"\f", "\v"}) {
      out.push_back(Fixture{fixture.path, at_line_starts(fixture.text, mark, 1, 0),
                            fmt::format("{} before every line", name_of_mark(mark))});
      for (std::size_t phase = 0; phase < 3; ++phase) {
        out.push_back(Fixture{fixture.path, at_line_starts(fixture.text, mark, 3, phase),
                              fmt::format("{} before every third line from line {}", name_of_mark(mark), phase + 1)});
      }
    }
    for (const bool mixed : {false, true})
      out.push_back(Fixture{fixture.path, with_tab_indentation(fixture.text, mixed),
                            mixed ? "indentation of tabs and spaces by turns" : "indentation of tabs"});
    const auto extension = std::filesystem::path(fixture.path).extension();
    if (extension == ".js" || extension == ".ts" || extension == ".tsx") {
      for (const std::string marker : {"//\r", "// \xE2\x80\xA8", "//\xE2\x80\xA9"}) {
        out.push_back(
            Fixture{fixture.path, comments_before_block_lines(fixture.text, marker),
                    fmt::format("line comments ended by {} before the lines of braces", name_of_mark(marker))});
      }
      for (const bool joined : {false, true}) {
        std::string labelled = with_switch_labels(fixture.text, joined);
        if (labelled == fixture.text) continue;
        out.push_back(Fixture{fixture.path, std::move(labelled),
                              joined ? "switch labels joined to their statements" : "switch labels added"});
      }
    }
  }
  return out;
}

// The fixtures of the JavaScript family and Python, the languages with region scanners, and
// those of data/region-shapes: switch bodies, decorated definitions, methods and static blocks,
// JSX, regular expressions after keywords, format strings with code in their fields.
std::vector<Fixture> region_language_fixtures() {
  std::vector<Fixture> fixtures = fixture_files("region-shapes");
  for (const Fixture& fixture : fixture_files()) {
    const auto extension = std::filesystem::path(fixture.path).extension();
    if (extension == ".py" || extension == ".js" || extension == ".ts" || extension == ".tsx") {
      fixtures.push_back(fixture);
    }
  }
  return fixtures;
}

TEST(ScanEquivalence, RegionShapesGiveTheSameFindingsUnderEverySwitch) {
  std::vector<Fixture> fixtures = region_language_fixtures();
  for (Fixture& fixture : line_start_mutations(region_language_fixtures())) fixtures.push_back(std::move(fixture));
  for (const std::vector<RuleSpec>& rules :
       {narrowing_context_rules(), enclosing_text_rules(), enclosing_content_rules()}) {
    std::vector<zarvek_norvel::NorvelRuleSet> sets;
    for (const ScanSwitches& switches : switch_combinations()) {
      sets.push_back(zarvek_norvel::testing::rule_set(rules, switches));
    }
    const std::vector<std::string> references = expect_same_findings(sets, fixtures);
    // every rule finds something, so a lost finding would show
    std::string all;
    for (const std::string& reference : references) all += reference;
    for (const RuleSpec& rule : rules) {
      EXPECT_NE(all.find(rule.id + " "), std::string::npos) << rule.id << " should find something";
    }
    // and the shortcut was taken: regions parsed
    EXPECT_GT(sets[7].counters().region_files.load(), 0u);
  }
}
// Files of many hits whose regions the parse is given joined across the statements between them
// (hit_groups_text.hpp): those statements are parsed as in the whole text, so every combination
// finds the same.
TEST(ScanEquivalence, JoinedRegionsGiveTheSameFindingsUnderEverySwitch) {
  const std::vector<Fixture> fixtures = {
      {"groups.js", zarvek_norvel::testing::hit_groups_text(SupportLang::JavaScript, 60, 20, 10), ""},
      {"groups.py", zarvek_norvel::testing::hit_groups_text(SupportLang::Python, 60, 20, 10), ""},
  };
  std::vector<zarvek_norvel::NorvelRuleSet> sets;
  for (const ScanSwitches& switches : switch_combinations()) {
    sets.push_back(zarvek_norvel::testing::rule_set(narrowing_context_rules(), switches));
  }
  const std::vector<std::string> references = expect_same_findings(sets, fixtures);
  for (const std::string& reference : references) EXPECT_FALSE(reference.empty());
  EXPECT_EQ(sets[7].counters().region_files.load(), fixtures.size());
}
// ---- end of region shapes ----

// One random edit of a text as an editor makes it while typing: an insertion of a token, a line
// feed or a bracket, a deletion of a few characters, or both at one place; never inside a
// character of several bytes.
std::string random_edit(const std::string& text, std::mt19937& random) {
  static const std::vector<std::string> tokens = {
      "(",        ")",    "{",       "}",    "[",    "]",   ";",    ",",  ":",  "\n", "\n    ",
      " ",        "x",    "=",       "\"",   "'",    "`",   "#",    "//", "/*", "*/", "console.log(a)",
      "print(a)", "def ", "return ", "if (", "else", "fn ", "let ", "$"};
  const auto boundary = [&](std::size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::size_t at = boundary(std::uniform_int_distribution<std::size_t>(0, text.size())(random));
  const int kind = std::uniform_int_distribution<int>(0, 2)(random);
  const std::size_t removed =
      kind == 0 ? 0
                : boundary(std::min(text.size(), at + std::uniform_int_distribution<std::size_t>(1, 8)(random))) - at;
  const std::string inserted =
      kind == 1 ? "" : tokens[std::uniform_int_distribution<std::size_t>(0, tokens.size() - 1)(random)];
  return text.substr(0, at) + inserted + text.substr(at + removed);
}

// An editor buffer's kept tree: each version of a file scanned with the tree of the versions
// before gives the findings of a fresh scan of that version, for the equivalence rules and the
// built-in ones, over the fixtures and some of the repository's own files, through a few
// hundred random edits that break and mend the syntax as typing does.
TEST(ScanEquivalence, AKeptTreeGivesTheFindingsOfAFreshScan) {
  std::vector<zarvek_norvel::NorvelRuleSet> sets;
  sets.push_back(zarvek_norvel::testing::rule_set(equivalence_rules()));
  sets.push_back(builtin_rule_set(ScanSwitches{}));
  std::vector<Fixture> files = fixture_files();
  for (const auto& [source, as] :
       {std::pair{"tests/lsp-client/client.js", "client.js"}, std::pair{"tests/cli/run_cases.py", "run_cases.py"},
        std::pair{"tests/zarvek-lint/data/fake_extension.mjs", "fake_extension.js"}}) {
    std::ifstream in(std::filesystem::path(ZARVEK_SOURCE_DIR) / source, std::ios::binary);
    files.push_back(
        Fixture{as, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), ""});
    ASSERT_FALSE(files.back().text.empty()) << source;
  }
  std::mt19937 random(31);
  std::size_t edits = 0;
  std::size_t reparsed = 0;
  for (const Fixture& file : files) {
    for (const zarvek_norvel::NorvelRuleSet& set : sets) {
      zarvek_norvel::KeptTree kept;
      std::string text = file.text;
      for (int step = 0; step < 12; ++step) {
        const bool had_tree = kept.whole.has_value();
        const std::string with_kept = describe(zarvek_norvel::testing::scan(set, file.path, text, &kept));
        ASSERT_EQ(with_kept, describe(zarvek_norvel::testing::scan(set, file.path, text)))
            << file.path << " after " << step << " edits:\n"
            << text;
        reparsed += had_tree && kept.whole ? 1 : 0;
        text = random_edit(text, random);
        ++edits;
      }
    }
  }
  EXPECT_GE(edits, 400u);
  EXPECT_GE(reparsed, edits / 2) << "most versions should have been parsed as edits of a kept tree";
}

// ---- Characters outside ASCII next to the rule words ----------------------------------------
// Whether such a character runs into the word beside it is each grammar's own question: a
// Python name may begin with "é" but not with "·" or U+FFFD, and go on with "·" or a combining
// mark; a JavaScript name takes every character but white space. Bytes that are not UTF-8 are
// not among them: a file that holds one is never scanned.

// Letters (Latin, Greek, CJK), the middle dot, the replacement character, a combining mark, the
// zero-width joiner, an Arabic-Indic digit (it may only go on in a name) and the cent sign (it
// goes on in a Java name).
std::vector<std::string> word_neighbours() {
  std::vector<std::string> characters;
  for (const char32_t c : {0xE9, 0x3B1, 0x4E2D, 0xB7, 0xFFFD, 0x301, 0x200D, 0x660, 0xA2}) {
    characters.push_back(platform::utf8_encode(c));
  }
  return characters;
}

// The words of the equivalence rules' texts (their patterns' names and keywords among them).
std::vector<std::string> rule_words() {
  std::vector<std::string> words;
  for (const RuleSpec& spec : equivalence_rules()) {
    for (std::size_t i = 0; i < spec.rule.size();) {
      if (!std::isalpha(static_cast<unsigned char>(spec.rule[i])) && spec.rule[i] != '_') {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < spec.rule.size() && is_word_char(spec.rule[end])) ++end;
      words.push_back(spec.rule.substr(i, end - i));
      i = end;
    }
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// `text` with `character` next to every whole occurrence of a rule word: before the even ones
// and after the odd ones, or the other way round with `swapped`.
std::string with_word_neighbour(const std::string& text, const std::vector<std::string>& words,
                                const std::string& character, bool swapped) {
  std::string out;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && is_word_char(text[end])) ++end;
    if (end == i) {
      out += text[i++];
      continue;
    }
    const std::string word = text.substr(i, end - i);
    const bool whole = i == 0 || !is_word_char(text[i - 1]);
    if (whole && std::binary_search(words.begin(), words.end(), word)) {
      const bool before = (seen++ % 2 == 0) != swapped;
      out += before ? character + word : word + character;
    } else {
      out += word;
    }
    i = end;
  }
  return out;
}

std::uint32_t code_point_of(const std::string& character) {
  std::size_t next = 0;
  return static_cast<std::uint32_t>(platform::next_code_point(character, next));
}

std::vector<Fixture> with_word_neighbours(const std::vector<Fixture>& fixtures) {
  const std::vector<std::string> words = rule_words();
  std::vector<Fixture> out;
  for (const Fixture& fixture : fixtures) {
    for (const std::string& character : word_neighbours()) {
      for (const bool swapped : {false, true}) {
        out.push_back(Fixture{fixture.path, with_word_neighbour(fixture.text, words, character, swapped),
                              fmt::format("U+{:04X} next to the rule words", code_point_of(character))});
      }
    }
  }
  return out;
}

TEST(ScanEquivalence, CharactersNextToRuleWordsGiveTheSameFindingsUnderEverySwitch) {
  expect_same_findings_mostly_some(with_word_neighbours(fixture_files()));
}

TEST(ScanEquivalence, BuiltinRulesWithCharactersNextToRuleWordsGiveTheSameFindingsUnderEverySwitch) {
  const std::vector<Fixture> python_and_typescript = builtin_languages_only(fixture_files());
  const std::vector<std::string> references =
      expect_same_findings(builtin_sets(), placed_for_builtin_rules(with_word_neighbours(python_and_typescript)));
  std::string all;
  for (const std::string& reference : references) all += reference;
  EXPECT_NE(all.find("log-no-print "), std::string::npos) << "log-no-print should find something:\n" << all;
}
// ---- end of the characters next to rule words -----------------------------------------------

}  // namespace
