// Parsing with tree-sitter: every grammar, owned texts, one parser per thread and grammar, parse errors,
// counted parses and their budget.
#include "norvel-core/tree_sitter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-core/parse_work.hpp"
#include "platform/alloc/memory_refusals.hpp"
#include "support/runaway_sources.hpp"

namespace norvel_core {
void PrintTo(const ParseWork& work, std::ostream* out) {
  *out << "{steps " << work.steps << ", bytes " << work.bytes << ", scanner " << work.scanner << ", recoveries "
       << work.recoveries << ", states lost " << work.states_lost << "}";
}
}  // namespace norvel_core

namespace {

using norvel_core::parse_text;
using norvel_language::SupportLang;

platform::Utf8View utf8(const std::string& text) { return platform::Utf8View::validate(text).value(); }

struct LanguageSample {
  SupportLang lang;
  std::string sample;
  std::string root_kind;
  std::string broken;
};

const std::vector<LanguageSample>& samples() {
  static const std::vector<LanguageSample> all = {
      {SupportLang::Bash, "echo \"$HOME\" | grep x\n", "program", "if then fi fi (\n"},
      {SupportLang::C, "int main(void) { return 0; }\n", "translation_unit", "int main( { return\n"},
      {SupportLang::Css, "a { color: red; }\n", "stylesheet", "a { color: : ; \n"},
      {SupportLang::Go, "package main\nfunc main() {}\n", "source_file", "package main\nfunc ( {\n"},
      {SupportLang::Hcl, "resource \"a\" \"b\" {\n  x = 1\n}\n", "config_file", "resource {{ = \n"},
      {SupportLang::Html, "<p class=\"a\">hi</p>\n", "document", "<p <<>>>\n"},
      {SupportLang::Java, "class A { void f() {} }\n", "program", "class A { void f( }\n"},
      {SupportLang::JavaScript, "const a = f(1, 2);\n", "program", "const = f(1,;\n"},
      {SupportLang::Json, "{\"a\": [1, 2, null]}\n", "document", "{\"a\": [1, }\n"},
      {SupportLang::Lua, "local x = f(1)\n", "chunk", "local = = f(\n"},
      {SupportLang::Python, "def f(a):\n    return a + 1\n", "module", "def f(:\n  return )\n"},
      {SupportLang::Rust, "fn main() { let x = 1; }\n", "source_file", "fn main( { let = ; }\n"},
      {SupportLang::Tsx, "const a = <div>{x}</div>;\n", "program", "const a = <div>{</span>;\n"},
      {SupportLang::TypeScript, "let a: number = 1;\n", "program", "let a: = ;;(\n"},
      {SupportLang::Yaml, "a:\n  - b\n  - c\n", "stream", "a: [b, : c\n  - {\n"},
  };
  return all;
}

TEST(Parse, EveryLanguageParsesASampleAnEmptyTextAndABrokenText) {
  for (const auto& s : samples()) {
    const std::string name(norvel_language::support_lang_name(s.lang));
    auto good = parse_text(utf8(s.sample), s.lang);
    ASSERT_TRUE(good.has_value()) << name;
    EXPECT_EQ(good->root().kind(), s.root_kind) << name;
    EXPECT_FALSE(good->root().has_error()) << name;
    EXPECT_EQ(good->text(), s.sample) << name;

    auto empty = parse_text(utf8(""), s.lang);
    ASSERT_TRUE(empty.has_value()) << name;
    EXPECT_EQ(empty->root().end_byte(), 0u) << name;

    auto broken = parse_text(utf8(s.broken), s.lang);
    ASSERT_TRUE(broken.has_value()) << name << ": a text the grammar cannot parse still yields a tree";
    EXPECT_TRUE(broken->root().has_error()) << name;
  }
}

TEST(Parse, TheRootKeepsItsOwnCopyOfTheText) {
  std::string text = "x = 1\n";
  auto root = parse_text(utf8(text), SupportLang::Python);
  ASSERT_TRUE(root.has_value());
  text.assign(text.size(), '#');
  EXPECT_EQ(root->root().text(), "x = 1\n");
  // moving the root keeps its nodes valid: they point at data owned on the heap
  const auto node = root->root();
  norvel_core::SyntaxRoot moved = std::move(*root);
  EXPECT_EQ(node.text(), "x = 1\n");
  EXPECT_EQ(moved.root(), node);
}

TEST(Parse, AnOwnedTextIsMovedIntoTheRoot) {
  auto owned = platform::Utf8String::validate(std::string(5000, ' ') + "x = 1\n");
  ASSERT_TRUE(owned.has_value());
  const char* bytes = owned->str().data();
  auto root = parse_text(std::move(*owned), SupportLang::Python);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->text().data(), bytes);  // no copy was made
  EXPECT_EQ(root->root().child(0)->text(), "x = 1");
  EXPECT_FALSE(platform::Utf8String::validate("\xC3(").has_value());
}

TEST(Parse, OneParserPerThreadAndGrammarIsReused) {
  auto before = norvel_core::thread_parser_for()->size();
  ASSERT_TRUE(parse_text(utf8("a = 1\n"), SupportLang::Python).has_value());
  const auto after_first = norvel_core::thread_parser_for()->size();
  ASSERT_TRUE(parse_text(utf8("b = 2\n"), SupportLang::Python).has_value());
  EXPECT_EQ(norvel_core::thread_parser_for()->size(), after_first);
  EXPECT_LE(after_first, before + 1);

  // another thread starts with an empty map of its own
  std::size_t other_before = 99, other_after = 99;
  std::thread([&] {
    other_before = norvel_core::thread_parser_for()->size();
    (void)parse_text(utf8("c = 3\n"), SupportLang::Python);
    other_after = norvel_core::thread_parser_for()->size();
  }).join();
  EXPECT_EQ(other_before, 0u);
  EXPECT_EQ(other_after, 1u);
}

TEST(Parse, ManyThreadsParseAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; ++round) {
        for (const auto& s : samples()) {
          const std::string text = s.sample + std::string(static_cast<std::size_t>(t), '\n');
          auto root = parse_text(utf8(text), s.lang);
          if (!root || root->root().kind() != s.root_kind || root->root().has_error()) ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(Parse, ParseErrorsHaveTheirSentences) {
  EXPECT_EQ(norvel_core::to_string(norvel_core::ParseError::IncompatibleLanguage),
            "incompatible `Language` is assigned to a `Parser`.");
  EXPECT_EQ(norvel_core::to_string(norvel_core::ParseError::NoTree), "general error when tree-sitter fails to parse.");
}

TEST(Parse, TextThatIsNotUtf8NeverReachesTheParser) {
  std::ifstream in(std::string(ZARVEK_TEST_DATA) + "/latin1.py", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  // the only way to the parser is a validated view, and this file has none
  EXPECT_FALSE(platform::Utf8View::validate(bytes).has_value());
  // every node text of a valid text is itself valid UTF-8
  auto root = parse_text(utf8("s = \"caf\xC3\xA9 \xF0\x9F\x98\x80\" # \xE2\x82\xAC\n"), SupportLang::Python);
  ASSERT_TRUE(root.has_value());
  for (auto node : norvel_core::pre_order(root->root())) EXPECT_TRUE(platform::is_valid_utf8(node.text()));
}

}  // namespace

namespace {

struct EditCase {
  std::string name;
  std::string before;
  std::string after;
  std::uint32_t start, old_end, new_end;
  TSPoint start_point, old_end_point, new_end_point;
};

TEST(Reparse, TheEditBetweenTwoTextsIsTheirOneChangedRange) {
  const EditCase cases[] = {
      {"same text", "abc", "abc", 3, 3, 3, {0, 3}, {0, 3}, {0, 3}},
      {"from empty", "", "a\nb", 0, 0, 3, {0, 0}, {0, 0}, {1, 1}},
      {"to empty", "a\nb", "", 0, 3, 0, {0, 0}, {1, 1}, {0, 0}},
      {"insert on the second line", "a\nbc", "a\nbXc", 3, 3, 4, {1, 1}, {1, 1}, {1, 2}},
      {"insert a line feed", "ab", "a\nb", 1, 1, 2, {0, 1}, {0, 1}, {1, 0}},
      {"delete a line", "x\ny\nz\n", "x\nz\n", 2, 4, 2, {1, 0}, {2, 0}, {1, 0}},
      {"replace across lines", "ab\ncd\nef", "ab\nX\nY\nZf", 3, 7, 8, {1, 0}, {2, 1}, {3, 1}},
      // a repeated run: the prefix takes what it can, the suffix only what is left
      {"one of a run", "aaaa", "aaa", 3, 4, 3, {0, 3}, {0, 4}, {0, 3}},
      // bytes of one character never split: both ends move out to whole characters
      {"a different last byte", "a\xC3\xA9", "a\xC3\xA8", 1, 3, 3, {0, 1}, {0, 3}, {0, 3}},
      {"a different first byte", "\xC3\xA9", "\xC5\xA9", 0, 2, 2, {0, 0}, {0, 2}, {0, 2}},
      {"a character before the same one", "x\xC3\xA9", "y\xC3\xA9", 0, 1, 1, {0, 0}, {0, 1}, {0, 1}},
  };
  for (const EditCase& c : cases) {
    const TSInputEdit edit = norvel_core::edit_between(c.before, c.after);
    EXPECT_EQ(edit.start_byte, c.start) << c.name;
    EXPECT_EQ(edit.old_end_byte, c.old_end) << c.name;
    EXPECT_EQ(edit.new_end_byte, c.new_end) << c.name;
    const auto point = [](TSPoint p) { return std::pair(p.row, p.column); };
    EXPECT_EQ(point(edit.start_point), point(c.start_point)) << c.name;
    EXPECT_EQ(point(edit.old_end_point), point(c.old_end_point)) << c.name;
    EXPECT_EQ(point(edit.new_end_point), point(c.new_end_point)) << c.name;
  }
  // long texts are compared a block at a time: a change at any place is found
  const std::string big(10000, 'x');
  for (const std::size_t at : {0u, 4095u, 4096u, 5000u, 9999u}) {
    std::string changed = big;
    changed[at] = 'y';
    const TSInputEdit edit = norvel_core::edit_between(big, changed);
    EXPECT_EQ(edit.start_byte, at);
    EXPECT_EQ(edit.old_end_byte, at + 1);
    EXPECT_EQ(edit.new_end_byte, at + 1);
  }
}

std::string sexp(const norvel_core::SyntaxRoot& root) {
  char* text = ts_node_string(ts_tree_root_node(root.tree()));
  std::string out(text);
  free(text);
  return out;
}

TEST(Reparse, AnEditedTreeIsTheTreeOfAFreshParse) {
  for (const auto& s : samples()) {
    const std::string name(norvel_language::support_lang_name(s.lang));
    // each version follows the one before: good, broken, good with more, empty, good again
    const std::string versions[] = {s.sample, s.broken, s.sample + s.sample, "", s.sample};
    auto kept = parse_text(utf8(versions[0]), s.lang);
    ASSERT_TRUE(kept.has_value()) << name;
    for (const std::string& version : versions) {
      const std::string previous = sexp(*kept);
      norvel_core::ParseMeter meter;
      auto next = norvel_core::reparse_text(utf8(version), s.lang, *kept, meter);
      ASSERT_TRUE(next.has_value()) << name;
      EXPECT_EQ(sexp(*kept), previous) << name << ": the previous tree is left as it was";
      EXPECT_EQ(next->text(), version) << name;
      EXPECT_EQ(sexp(*next), sexp(*parse_text(utf8(version), s.lang))) << name << " at " << version;
      kept = std::move(next);
    }
  }
  // a tree of another grammar is no base: the text is parsed afresh
  const auto python = parse_text(utf8("a = 1\n"), SupportLang::Python);
  norvel_core::ParseMeter meter;
  const auto javascript = norvel_core::reparse_text(utf8("a = 1;\n"), SupportLang::JavaScript, *python, meter);
  ASSERT_TRUE(javascript.has_value());
  EXPECT_EQ(javascript->root().kind(), "program");
  EXPECT_FALSE(javascript->root().has_error());
}

}  // namespace

namespace {

using norvel_core::ParseError;
using norvel_core::ParseMeter;
using norvel_core::ParseWork;

// A budget that limits one count of the work alone.
ParseWork only(std::uint64_t ParseWork::*count, std::uint64_t limit) {
  ParseWork budget = ParseMeter{}.budget;
  budget.*count = limit;
  return budget;
}

// A parse is stopped as soon as a progress report finds either count above its bound, and the
// counts grow only with the reports: a budget equal to the whole work lets the parse finish,
// one step, byte or unit of the scanner's work less stops it. Whole and ranged parses alike.
TEST(CountedParse, StopsAsSoonAsItsWorkPassesTheBudget) {
  const std::string text = test_support::repeated_lines("", "def f@(a):\n    return [a, {a: (a, @)}]\n", 20000, "");
  const std::vector<TSRange> ranges = {TSRange{{0, 0}, {100, 0}, 0, static_cast<std::uint32_t>(text.find("def f50"))}};
  for (const std::span<const TSRange> parsed_ranges : {std::span<const TSRange>(), std::span<const TSRange>(ranges)}) {
    const std::string what = parsed_ranges.empty() ? "whole" : "ranged";
    ParseMeter unlimited;
    ASSERT_TRUE(norvel_core::parse_text_counted(utf8(text), SupportLang::Python, parsed_ranges, unlimited)) << what;
    const ParseWork whole = unlimited.spent;
    ASSERT_GT(whole.steps, 1u) << what;
    ASSERT_GT(whole.scanner, 1u) << what;
    struct Case {
      std::string name;
      ParseWork budget;
      bool finishes;
    };
    const Case cases[] = {
        {"the whole work", whole, true},
        {"one step less", only(&ParseWork::steps, whole.steps - 1), false},
        {"half the bytes", only(&ParseWork::bytes, whole.bytes / 2), false},
        {"no bytes at all", only(&ParseWork::bytes, 0), false},
        {"half the scanner's work", only(&ParseWork::scanner, whole.scanner / 2), false},
    };
    for (const Case& c : cases) {
      ParseMeter meter{.budget = c.budget, .spent = {}};
      const auto root = norvel_core::parse_text_counted(utf8(text), SupportLang::Python, parsed_ranges, meter);
      EXPECT_EQ(root.has_value(), c.finishes) << what << ": " << c.name;
      if (c.finishes) {
        EXPECT_EQ(meter.spent, whole) << what << ": " << c.name;
      } else {
        EXPECT_EQ(root.error(), ParseError::OverBudget) << what << ": " << c.name;
        EXPECT_TRUE(meter.spent.exceeds(c.budget)) << what << ": " << c.name;
      }
    }
  }
}

// Why the bytes asked are counted beside the steps: on a runaway recovery the parser's actions
// stay as many as on its well-formed twin, but each copies lists that grow with the file.
TEST(CountedParse, ARunawayRecoveryShowsInTheBytesAskedNotInTheSteps) {
  struct Case {
    SupportLang lang;
    std::string runaway;
    std::string twin;
  };
  const Case cases[] = {
      {SupportLang::Python, test_support::runaway_python(20000), test_support::runaway_python_twin(20000)},
      {SupportLang::JavaScript, test_support::runaway_javascript(20000), test_support::runaway_javascript_twin(20000)},
  };
  for (const Case& c : cases) {
    const std::string name(norvel_language::support_lang_name(c.lang));
    ParseMeter runaway;
    ParseMeter twin;
    ASSERT_TRUE(norvel_core::parse_text_counted(utf8(c.runaway), c.lang, {}, runaway)) << name;
    ASSERT_TRUE(norvel_core::parse_text_counted(utf8(c.twin), c.lang, {}, twin)) << name;
    EXPECT_LT(runaway.spent.steps, 4 * twin.spent.steps) << name;
    EXPECT_GT(runaway.spent.bytes, 30 * twin.spent.bytes) << name;
  }
}

// Why the errors handled are counted beside the rest: on a file with a syntax error every few
// bytes the parser's steps stay as few as on its valid twin, while each error costs it a look-up
// of every token of the grammar. The count sees them all, the twin counts none, and a budget of
// one error less than the whole stops the parse.
TEST(CountedParse, DenseErrorsShowInTheErrorsHandled) {
  struct Case {
    SupportLang lang;
    std::string head;
  };
  const Case cases[] = {
      {SupportLang::JavaScript, "zzq();\n"},
      {SupportLang::TypeScript, "let s: number = 1;\n"},
      {SupportLang::Python, "zzq()\n"},
  };
  constexpr std::size_t kSize = 12'000;
  for (const Case& c : cases) {
    const std::string name(norvel_language::support_lang_name(c.lang));
    const std::string dense = test_support::dense_errors(c.head, kSize, "\n");
    ParseMeter errors;
    ParseMeter twin;
    ASSERT_TRUE(norvel_core::parse_text_counted(utf8(dense), c.lang, {}, errors)) << name;
    ASSERT_TRUE(
        norvel_core::parse_text_counted(utf8(test_support::dense_errors_twin(c.head, kSize, "\n")), c.lang, {}, twin))
        << name;
    EXPECT_EQ(twin.spent.recoveries, 0u) << name;
    EXPECT_GT(errors.spent.recoveries, kSize / 20) << name;
    EXPECT_LT(errors.spent.steps, 4 * twin.spent.steps) << name;
    ParseMeter bounded{.budget = only(&ParseWork::recoveries, errors.spent.recoveries - 1), .spent = {}};
    const auto stopped = norvel_core::parse_text_counted(utf8(dense), c.lang, {}, bounded);
    ASSERT_FALSE(stopped.has_value()) << name;
    EXPECT_EQ(stopped.error(), ParseError::OverBudget) << name;
  }
}

// Two shapes make one action of the parser copy a list that grows with the text, each time it
// is taken: a text left unclosed at its end (`(a ` repeated), whose whole stack holds every open
// bracket and is popped along up to 64 paths as the parser accepts the text; and an f-string or
// a template substitution left open near the top, after which every recovery copies all the
// children of one error that takes in the whole rest of the text. The parse stops within its
// budget all the same, before such an action or at the next action after the memory passed the
// budget, so that what it asks past its budget stays within a few bytes, whatever the size of
// the list. The budget is that of a scan's parse without its fixed part: 512 bytes a byte of text.
TEST(CountedParse, AnActionThatCopiesAGrowingListStopsWithinTheMemoryBudget) {
  struct Case {
    SupportLang lang;
    std::string head;
    std::string piece;
  };
  const Case cases[] = {
      {SupportLang::Go, "package p\nvar x = ", "(a "},
      {SupportLang::Go, "", "(a "},
      {SupportLang::C, "int x = ", "(a "},
      {SupportLang::C, "void f() { x = ", "(a "},
      {SupportLang::Python, "s = f'{\n", "x1 = 1\n"},
      {SupportLang::JavaScript, "var s = `${a} ${\n", "foo(1);\n"},
  };
  constexpr std::size_t kSize = 200'000;
  constexpr std::uint64_t kSlack = 4096;  // the rest of the action under way
  for (const Case& c : cases) {
    const std::string name = std::string(norvel_language::support_lang_name(c.lang)) + " after \"" + c.head + "\"";
    std::string text = c.head;
    while (text.size() + c.piece.size() <= kSize) text += c.piece;
    ParseMeter meter{.budget = only(&ParseWork::bytes, 512 * text.size()), .spent = {}};
    const auto stopped = norvel_core::parse_text_counted(utf8(text), c.lang, {}, meter);
    ASSERT_FALSE(stopped.has_value()) << name;
    EXPECT_EQ(stopped.error(), ParseError::OverBudget) << name;
    EXPECT_LE(meter.spent.bytes, meter.budget.bytes + kSlack) << name;
  }
}

// A parse stopped before an action that would pass its budget (the pop of a whole stack, which
// leaves the runtime in the middle of its parse; the copy of an error's children, which the
// parse does without) leaves nothing behind on its thread: the next parse of the language,
// bounded or not, gives the tree that a fresh thread gives.
TEST(CountedParse, AParseStoppedBeforeAnActionLeavesItsThreadAsItWas) {
  struct Case {
    SupportLang lang;
    std::string stopped;
    std::uint64_t budget;
    std::string valid;
  };
  const std::string unclosed = "package p\nvar x = " + test_support::repeated_lines("", "(a ", 20000, "");
  const Case cases[] = {
      {SupportLang::Go, unclosed, 512 * unclosed.size(), "package p\nvar x = (a)(b)\n"},
      {SupportLang::Python, test_support::runaway_python(20000), 20'000'000, "s = f'{x}'\ny = [1, (2, 3)]\n"},
  };
  const auto tree_of = [](const std::string& text, SupportLang lang) {
    const auto root = parse_text(utf8(text), lang);
    return root ? sexp(*root) : std::string("no tree");
  };
  for (const Case& c : cases) {
    const std::string name(norvel_language::support_lang_name(c.lang));
    std::string fresh;
    std::thread([&] { fresh = tree_of(c.valid, c.lang); }).join();
    ASSERT_EQ(fresh.find("ERROR"), std::string::npos) << fresh;
    ParseMeter meter{.budget = only(&ParseWork::bytes, c.budget), .spent = {}};
    const auto stopped = norvel_core::parse_text_counted(utf8(c.stopped), c.lang, {}, meter);
    ASSERT_FALSE(stopped.has_value()) << name;
    EXPECT_EQ(stopped.error(), ParseError::OverBudget) << name;
    EXPECT_FALSE(meter.spent.exceeds(meter.budget)) << name << ": stopped before the action, within the budget";
    EXPECT_EQ(tree_of(c.valid, c.lang), fresh) << name;
    ParseMeter unlimited;
    const auto counted = norvel_core::parse_text_counted(utf8(c.valid), c.lang, {}, unlimited);
    ASSERT_TRUE(counted.has_value()) << name;
    EXPECT_EQ(sexp(*counted), fresh) << name;
  }
}

// An edit of a kept tree is counted and bounded like a fresh parse.
TEST(CountedParse, AnEditOfAKeptTreeIsCountedAndBounded) {
  const std::string before = test_support::runaway_python_twin(20000);
  const std::string after = test_support::runaway_python(20000);
  const auto kept = parse_text(utf8(before), SupportLang::Python);
  ASSERT_TRUE(kept.has_value());
  ParseMeter unlimited;
  ASSERT_TRUE(norvel_core::reparse_text(utf8(after), SupportLang::Python, *kept, unlimited));
  EXPECT_GT(unlimited.spent.bytes, 0u);
  ParseMeter bounded{.budget = only(&ParseWork::bytes, unlimited.spent.bytes / 2), .spent = {}};
  const auto stopped = norvel_core::reparse_text(utf8(after), SupportLang::Python, *kept, bounded);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), ParseError::OverBudget);
}

// When the system refuses the parser memory, the parse stops as its budget stops it, whichever
// request is refused first (from the first onwards, the count doubling up to one past the last),
// and the system refuses every later one: the rest of the parse and the release of what it built
// are served from the reserve, which is whole again after it, and the thread parses on, with the
// tree that a parse never refused gives. Valid texts and texts whose parse copies lists that grow
// with the text (the pop of a whole stack left unclosed, the copy of an error's children), whole
// and edited.
TEST(CountedParse, AParseRefusedMemoryStopsAloneAndTheThreadParsesOn) {
  struct Case {
    const char* name;
    SupportLang lang;
    std::string text;
    std::string edited_from;  // a kept tree's text to edit, when not empty
  };
  std::string flow = "a: [";
  for (int i = 0; i < 3000; ++i) flow.append("v").append(std::to_string(i)).append(", ");
  flow += "end]\nzzq: 1\n";
  std::string unclosed = "package p\nvar x = ";
  unclosed += test_support::repeated_lines("", "(a ", 3000, "");
  const Case cases[] = {
      {"a YAML flow sequence", SupportLang::Yaml, flow, ""},
      {"brackets left open", SupportLang::Go, unclosed, ""},
      {"an f-string left open", SupportLang::Python, test_support::runaway_python(3000), ""},
      {"an edit", SupportLang::Python, test_support::runaway_python_twin(3000) + "y = eval(1)\n",
       test_support::runaway_python_twin(3000)},
  };
  const auto parse = [](const Case& c, ParseMeter& meter) {
    if (c.edited_from.empty()) return norvel_core::parse_text_counted(utf8(c.text), c.lang, {}, meter);
    const auto kept = parse_text(utf8(c.edited_from), c.lang);
    return norvel_core::reparse_text(utf8(c.text), c.lang, *kept, meter);
  };
  for (const Case& c : cases) {
    ParseMeter unrefused;
    const auto whole = parse(c, unrefused);
    ASSERT_TRUE(whole.has_value()) << c.name;
    const std::string expected = sexp(*whole);
    std::uint64_t stopped = 0;
    for (std::uint64_t nth = 1;; nth *= 2) {
      norvel_core::refuse_parse_allocation_for_test(nth);
      ParseMeter meter;
      const auto refused = parse(c, meter);
      norvel_core::refuse_parse_allocation_for_test(0);
      EXPECT_EQ(norvel_core::parse_reserve_in_use(), 0u) << c.name << ", refused from request " << nth;
      ParseMeter again;
      const auto next = parse(c, again);
      ASSERT_TRUE(next.has_value()) << c.name << ", after request " << nth;
      EXPECT_EQ(sexp(*next), expected) << c.name << ", after request " << nth;
      if (refused.has_value()) {
        // the first request refused came after the parse, as it was released
        EXPECT_EQ(sexp(*refused), expected) << c.name << ", refused from request " << nth;
        break;
      }
      EXPECT_EQ(refused.error(), ParseError::OutOfMemory) << c.name << ", refused from request " << nth;
      ++stopped;
    }
    EXPECT_GE(stopped, 10u) << c.name << ": each of the parse's first 512 requests, at least, could be refused";
  }
}

// A parse refused memory while a larger one is under way on another thread does not run out: it
// waits for the larger one to end (and give its memory back), asks again, and gives the tree that
// a parse never refused gives.
TEST(CountedParse, AParseRefusedWhileALargerOneIsUnderWayWaitsForItAndGoesOn) {
  std::string text = "a: [";
  for (int i = 0; i < 3000; ++i) text.append("v").append(std::to_string(i)).append(", ");
  text += "end]\nzzq: 1\n";
  ParseMeter unrefused;
  const auto whole = norvel_core::parse_text_counted(utf8(text), SupportLang::Yaml, {}, unrefused);
  ASSERT_TRUE(whole.has_value());
  platform::MemoryRefusals& refusals = platform::MemoryRefusals::process();
  std::promise<void> begun;
  std::atomic<bool> end{false};
  std::thread larger([&] {
    const platform::MemoryRefusals::Watch watch(refusals, text.size() * 2);
    begun.set_value();
    end.wait(false);
  });
  begun.get_future().wait();
  std::atomic<bool> ended{false};
  auto refused = std::async(std::launch::async, [&] {
    norvel_core::refuse_parse_allocation_for_test(3, 1);
    ParseMeter meter;
    auto parsed = norvel_core::parse_text_counted(utf8(text), SupportLang::Yaml, {}, meter);
    norvel_core::refuse_parse_allocation_for_test(0);
    return std::pair(std::move(parsed), ended.load());
  });
  while (refusals.waiting() == 0 && refused.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
  }
  ended = true;
  end = true;
  end.notify_all();
  larger.join();
  const auto [parsed, after_the_end] = refused.get();
  ASSERT_TRUE(parsed.has_value()) << norvel_core::to_string(parsed.error());
  EXPECT_EQ(sexp(*parsed), sexp(*whole));
  EXPECT_TRUE(after_the_end) << "answered while the larger parse was under way";
  EXPECT_EQ(norvel_core::parse_reserve_in_use(), 0u);
}

}  // namespace

namespace {

using norvel_core::ParseMeter;
using norvel_core::ParseWork;

// The count of a parse depends on the text and the grammar alone: not on the thread, on what the
// thread parsed before, on other threads parsing at the same time, nor on the build. The bytes
// counted are those tree-sitter asks for, not those the allocator hands out, so the numbers
// below hold in the release build (mimalloc) and the sanitizer build (the C library's allocator
// under AddressSanitizer) alike; they change only with the tree-sitter runtime or a grammar.
TEST(CountedParse, TheCountIsTheSameOnEveryThreadAndInEveryBuild) {
  struct Case {
    std::string name;
    SupportLang lang;
    std::string text;
    ParseWork budget;
    ParseWork expected;
  };
  const ParseWork none = ParseMeter{}.budget;
  const Case cases[] = {
      {"python", SupportLang::Python, test_support::runaway_python_twin(20000), none, {343, 1416944, 20558, 0, 0}},
      {"javascript runaway",
       SupportLang::JavaScript,
       test_support::runaway_javascript(20000),
       none,
       {556, 64579384, 34576, 1919, 0}},
      // stopped before a recovery whose copy of the error's children would pass the budget
      {"python stopped",
       SupportLang::Python,
       test_support::runaway_python(20000),
       only(&ParseWork::bytes, 20'000'000),
       {56, 19975616, 11356, 630, 0}},
      // stopped by the work of the grammar's scanner, which reads to the end of the text from
      // each unterminated raw string
      {"rust raw strings stopped",
       SupportLang::Rust,
       "fn f(){ zzq; " + test_support::repeated_lines("", "r#\"", 20000, ""),
       only(&ParseWork::scanner, 2'000'000),
       {6, 380024, 2340357, 117, 0}},
      // stopped by the errors it handles, every one of them counted
      {"javascript dense errors stopped",
       SupportLang::JavaScript,
       test_support::dense_errors("zzq();\n", 20000, "\n"),
       only(&ParseWork::recoveries, 500),
       {101, 2231184, 10103, 505, 0}},
  };
  const auto count = [](const Case& c) {
    ParseMeter meter{.budget = c.budget, .spent = {}};
    (void)norvel_core::parse_text_counted(utf8(c.text), c.lang, {}, meter);
    return meter.spent;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count(c), c.expected) << c.name;
  }
  // four threads at once, each parsing every case in an order of its own, twice over
  constexpr std::size_t kThreads = 4;
  std::vector<std::vector<ParseWork>> seen(kThreads, std::vector<ParseWork>(std::size(cases)));
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t round = 0; round < 2 * std::size(cases); ++round) {
          const std::size_t i = (t + round) % std::size(cases);
          seen[t][i] = count(cases[i]);
        }
      });
    }
  }
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(seen[t][i], cases[i].expected) << cases[i].name << " on thread " << t;
    }
  }
}

}  // namespace
