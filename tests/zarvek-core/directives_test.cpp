// Every directive form and every malformed-directive message, read from whole files through
// their comment lexer, shown as the kind, the names, the text of the range and the flags.
#include "zarvek-core/suppress/directives.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarvek_core;

// Whole files go through the same two steps for each case: the comment style of the path selects
// the lexer, and each comment it finds is searched for directives. Every result, good or
// malformed, becomes one string holding its kind, names, source range and flags. A case compares
// the full list, so an extra, missing or reordered directive fails it just as a wrong one does.
// The last tests check the error messages and the offset helpers directly.
std::string describe(std::string_view text, const ParsedDirective& parsed) {
  const auto slice = [&](std::size_t start, std::size_t end) { return std::string(text.substr(start, end - start)); };
  if (const auto* bad = std::get_if<MalformedDirective>(&parsed)) {
    // The kind is used as an index, so these names must stand in the order of the enumerators,
    // starting at 0. A kind added to the enum needs its name at the same place here, or the lookup
    // gives a wrong name or runs past the array.
    static constexpr const char* kNames[] = {"MissingList", "EmptyList", "UnclosedList", "UnknownVerb"};
    return std::string(kNames[static_cast<int>(bad->kind)]) + " {" + slice(bad->start, bad->end) + "}";
  }
  const auto& directive = std::get<SuppressionDirective>(parsed);
  // Indexed by the enumerator's value in the same way, so the order must follow the directive
  // kinds.
  static constexpr const char* kKinds[] = {"Ignore", "Noqa", "NorvelIgnore"};
  std::string out = std::string(kKinds[static_cast<int>(directive.kind)]) + " [";
  for (std::size_t i = 0; i < directive.rules.size(); ++i) {
    const DirectiveRule& rule = directive.rules[i];
    // Checked for each name of every case: the range in the file must cover exactly the name's
    // text, without the blanks and commas around it. A failure is reported and the rest is still
    // described.
    EXPECT_EQ(slice(rule.start, rule.end), rule.text) << "range of a name";
    out += (i == 0 ? "" : " ") + rule.text;
  }
  out += "] {" + slice(directive.start, directive.end) + "}";
  if (directive.file_level) out += " file";
  if (directive.has_reason) out += " reason";
  return out;
}

std::vector<std::string> read_all(const std::string& path, const std::string& text, bool compat = false) {
  SuppressionContext context = new_suppression_context();
  // Adds `ACME` to the prefixes of a new context, which lets `ACME002` be picked from a noqa list.
  // The `ZV` codes are expected without being added here.
  context.noqa_prefixes.push_back("ACME");
  context.compat_norvel_ignore = compat;
  // Tells the parser whether noqa applies: the same `noqa: ZV001` gives a directive in a `.py` or
  // `.pyi` file and nothing in a `.js` file.
  const bool python = path.ends_with(".py") || path.ends_with(".pyi");
  std::vector<std::string> out;
  // The style is dereferenced without a check, so every path in the table must be one that has a
  // comment style.
  for (const ByteRange& comment : comment_spans(text, *comment_style_of_path(path)).comments) {
    for (const ParsedDirective& parsed : directives_of_comment(text, comment, python, context)) {
      out.push_back(describe(text, parsed));
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string path;
  std::string text;
  std::vector<std::string> expected;
  bool compat = false;
};

TEST(Directives, ReadsEveryForm) {
  // A range runs from the marker to the closing bracket and leaves out the reason. For an unclosed
  // list it drops trailing blanks, so `ignore[a  ` ends after `a`. Blanks, tabs, carriage returns
  // and commas separate names but a line feed does not, hence the name made of a line feed and
  // `b`. Text after ` -- ` is not searched again, while after a missing list the search goes on. A
  // noqa range ends at the last code picked: `E1` after `ACME002` stays outside, and in `ZV1 Z1 ZV
  // ZV001` the list has ended before the last code.
  const std::vector<Case> cases = {
      {"line directive",
       "a.py",
       "x = 1  # zarvek: ignore[no-utils]\n",
       {"Ignore [no-utils] {zarvek: ignore[no-utils]}"}},
      {"two in one comment",
       "a.py",
       "# zarvek: ignore[a, b] zarvek: ignore-file[c] -- generated",
       {"Ignore [a b] {zarvek: ignore[a, b]}", "Ignore [c] {zarvek: ignore-file[c]} file reason"}},
      {"empty reason", "a.py", "# zarvek: ignore-file[c] --  \t", {"Ignore [c] {zarvek: ignore-file[c]} file"}},
      {"reason swallows the rest",
       "a.ts",
       "// zarvek: ignore[a] -- why zarvek: ignore[b]",
       {"Ignore [a] {zarvek: ignore[a]} reason"}},
      {"blanks around the verb",
       "a.py",
       "#zarvek:\tignore-file \t[a]",
       {"Ignore [a] {zarvek:\tignore-file \t[a]} file"}},
      {"separators", "a.py", "# zarvek: ignore[ ,a,,\tb\r, ]", {"Ignore [a b] {zarvek: ignore[ ,a,,\tb\r, ]}"}},
      {"line feed is no separator", "a.ts", "/* zarvek: ignore[a,\nb] */", {"Ignore [a \nb] {zarvek: ignore[a,\nb]}"}},
      {"missing list", "a.py", "# zarvek: ignore", {"MissingList {zarvek: ignore}"}},
      {"empty list", "a.py", "# zarvek: ignore[]", {"EmptyList {zarvek: ignore[]}"}},
      {"empty list with reason",
       "a.py",
       "# zarvek: ignore[ , ] -- r zarvek: ignore[x]",
       {"EmptyList {zarvek: ignore[ , ]}"}},
      {"unclosed list", "a.py", "# zarvek: ignore[a  \n", {"UnclosedList {zarvek: ignore[a}"}},
      {"unknown verb", "a.py", "# zarvek: ignored[a]", {"UnknownVerb {zarvek: ignored}"}},
      {"a note is nothing", "a.py", "# zarvek: see the docs", {}},
      {"empty verb", "a.py", "# zarvek: [a]", {}},
      {"missing list then a directive",
       "a.py",
       "# zarvek: ignore zarvek: ignore[invalid-suppression]",
       {"MissingList {zarvek: ignore}", "Ignore [invalid-suppression] {zarvek: ignore[invalid-suppression]}"}},
      {"marker after hash", "a.py", "##zarvek: ignore[a]", {"Ignore [a] {zarvek: ignore[a]}"}},
      {"marker after bang", "a.py", "#!zarvek: ignore[a]", {}},
      {"marker inside a word", "a.py", "# xzarvek: ignore[a]", {}},
      {"marker after a skipped one", "a.py", "# xzarvek: zarvek: ignore[a]", {"Ignore [a] {zarvek: ignore[a]}"}},
      {"markup",
       "README.md",
       "<!-- zarvek: ignore-file[no-notebooks] -- reason -->",
       {"Ignore [no-notebooks] {zarvek: ignore-file[no-notebooks]} file reason"}},
      {"unterminated block comment", "a.js", "x /* zarvek: ignore[a]", {"Ignore [a] {zarvek: ignore[a]}"}},
      // noqa
      {"noqa picks the linter's codes", "a.py", "# noqa: E501, ZV001", {"Noqa [ZV001] {noqa: E501, ZV001}"}},
      {"noqa with a reason", "a.py", "# noqa: ZV001 -- reason", {"Noqa [ZV001] {noqa: ZV001}"}},
      {"noqa upper case", "a.pyi", "# NOQA : ZV001,ACME002 E1", {"Noqa [ZV001 ACME002] {NOQA : ZV001,ACME002}"}},
      {"bare noqa", "a.py", "# noqa", {}},
      {"noqa of another tool", "a.py", "# noqa: E501", {}},
      {"noqa outside Python", "a.js", "// noqa: ZV001", {}},
      {"noqa prefix only", "a.py", "# noqa: ZVX001", {"Noqa [ZVX001] {noqa: ZVX001}"}},
      {"noqa stops at a word",
       "a.py",
       "# noqa: ZV001 see zarvek: ignore[b]",
       {"Noqa [ZV001] {noqa: ZV001}", "Ignore [b] {zarvek: ignore[b]}"}},
      {"noqa code forms", "a.py", "# noqa: ZV1 Z1 ZV ZV001", {"Noqa [ZV1] {noqa: ZV1}"}},
      {"noqa then zarvek",
       "a.py",
       "# noqa:ZV001 zarvek: ignore[x]",
       {"Noqa [ZV001] {noqa:ZV001}", "Ignore [x] {zarvek: ignore[x]}"}},
      // norvel-ignore
      {"norvel ignore", "a.py", "# norvel-ignore: r1, r2  ", {"NorvelIgnore [r1 r2] {norvel-ignore: r1, r2}"}, true},
      {"norvel ignore off", "a.py", "# norvel-ignore: r1", {}, false},
      {"norvel ignore without names", "a.py", "# norvel-ignore:  ", {}, true},
      {"norvel ignore without colon",
       "a.py",
       "# norvel-ignore r1 zarvek: ignore[a]",
       {"Ignore [a] {zarvek: ignore[a]}"},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.path, c.text, c.compat), c.expected) << c.name;
}

TEST(Directives, MalformedMessages) {
  // Only the kind is set, since these three messages are fixed texts; the verb is quoted only for
  // an unknown one.
  EXPECT_EQ(MalformedDirective{.kind = MalformedKind::MissingList}.message(),
            "Malformed suppression: name the rules, as in `zarvek: ignore[rule-id]`");
  EXPECT_EQ(MalformedDirective{.kind = MalformedKind::EmptyList}.message(),
            "Malformed suppression: the list of rules is empty");
  EXPECT_EQ(MalformedDirective{.kind = MalformedKind::UnclosedList}.message(),
            "Malformed suppression: the `[` is never closed");
  // The extra parentheses keep the comma between the two initializers from splitting the macro's
  // arguments.
  EXPECT_EQ((MalformedDirective{.kind = MalformedKind::UnknownVerb, .verb = "ignored"}.message()),
            "Malformed suppression: `ignored` is not a directive, use `ignore[...]` or `ignore-file[...]`");
}

TEST(Directives, HelpersKeepOffsetsOfTheDocument) {
  // The result is the index of the first non-blank at or after the given one, or the size of the
  // text when only blanks follow, as in the next check.
  EXPECT_EQ(skip_blanks(" \t x", 0), 3u);
  EXPECT_EQ(skip_blanks("ab  ", 2), 4u);
  // Indexes 1 to 6 leave out the brackets, and 100 is where the slice would start in its document.
  // `bc` is at 4 to 6 in the slice, so its range must come out as 104 to 106.
  const std::vector<DirectiveRule> names = split_rule_ids("[a, bc]", 1, 6, 100);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].text, "bc");
  EXPECT_EQ(names[1].start, 104u);
  EXPECT_EQ(names[1].end, 106u);
}

}  // namespace
