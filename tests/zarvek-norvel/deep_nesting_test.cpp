// Every grammar with an external scanner, on files that nest each of its nestable constructs
// deeper and deeper: the scanners keep a stack of what is open (indentation, tags, heredocs,
// delimiters) in a state that tree-sitter holds in a fixed buffer, and a deep one must neither
// write past it nor be cut or dropped silently, by the guard or by the scanner itself. Each file
// goes through a scan's parse, within its budget: it gives a tree, stops past the budget, or
// stops where its state was lost, and never brings the process down (the sanitizer build runs
// this too). Up to the depth that a shape names, the tree must be free of errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "norvel-core/tree_sitter.hpp"
#include "zarvek-norvel/language.hpp"

namespace {

using norvel_language::SupportLang;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

struct Shape {
  const char* name;
  SupportLang lang;
  std::string (*text)(int depth);
  int clean_up_to;  // the depth up to which the tree has no error (0: not checked)
  int lost_from;    // the depth from which the scanner's state is lost (0: at none of those tried)
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"yaml mappings one space deeper", SupportLang::Yaml,
       [](int n) {
         std::string text = "zzq: 1\n";
         for (int i = 0; i < n; ++i) text += spaces(i) + "k" + std::to_string(i) + ":\n";
         return text + spaces(n) + "v\n";
       },
       1000, 10000},
      {"yaml sequences one space deeper", SupportLang::Yaml,
       [](int n) {
         std::string text = "zzq: 1\nk:\n";
         for (int i = 0; i < n; ++i) text += spaces(i) + "-\n";
         return text + spaces(n) + "v\n";
       },
       1000, 10000},
      {"yaml sequences two columns deeper", SupportLang::Yaml,
       [](int n) { return "zzq: 1\nk:\n" + repeat("- ", n) + "v\n"; }, 1000, 10000},
      // steps too long for the compact form of the state (which writes them as they are), up to
      // 50 levels: deeper ones would make a file of megabytes
      {"yaml mappings 64 columns deeper", SupportLang::Yaml,
       [](int n) {
         std::string text;
         for (int i = 0; i < std::min(n, 50); ++i) text += spaces(64 * i) + "k:\n";
         return text + spaces(64 * std::min(n, 50)) + "v\n";
       },
       10000, 0},
      {"yaml flow brackets", SupportLang::Yaml, [](int n) { return "k: " + repeat("[", n) + repeat("]", n) + "\n"; },
       100, 0},
      {"python indentation", SupportLang::Python,
       [](int n) {
         std::string text;
         for (int i = 0; i < n; ++i) text += spaces(i) + "if x:\n";
         return text + spaces(n) + "pass\n";
       },
       300, 1000},
      {"python brackets", SupportLang::Python,
       [](int n) { return "x = " + repeat("(", n) + "1" + repeat(")", n) + "\n"; }, 0, 0},
      {"python f-strings", SupportLang::Python,
       [](int n) { return "x = " + repeat("f\"{", n) + "1" + repeat("}\"", n) + "\n"; }, 0, 0},
      {"bash heredocs on one line", SupportLang::Bash,
       [](int n) {
         std::string head = "cat";
         std::string bodies;
         for (int i = 0; i < n; ++i) {
           head += " <<E" + std::to_string(i);
           bodies += "line\nE" + std::to_string(i) + "\n";
         }
         return head + "\n" + bodies;
       },
       0, 0},  // the grammar gives an error for several heredocs on one line, however few
      {"bash command substitutions in strings", SupportLang::Bash,
       [](int n) { return "echo " + repeat("\"$(", n) + "x" + repeat(")\"", n) + "\n"; }, 0, 0},
      {"html nested elements", SupportLang::Html,
       [](int n) { return repeat("<div>", n) + "x" + repeat("</div>", n) + "\n"; }, 300, 10000},
      {"html custom elements", SupportLang::Html,
       [](int n) { return repeat("<x-some-element>", n) + "x" + repeat("</x-some-element>", n) + "\n"; }, 0, 100},
      {"html unclosed elements", SupportLang::Html, [](int n) { return "<p>zzq</p>" + repeat("<div>", n); }, 0, 10000},
      {"javascript template substitutions", SupportLang::JavaScript,
       [](int n) { return "x = " + repeat("`${", n) + "1" + repeat("}`", n) + ";\n"; }, 100, 0},
      {"typescript template substitutions", SupportLang::TypeScript,
       [](int n) { return "let x = " + repeat("`${", n) + "1" + repeat("}`", n) + ";\n"; }, 100, 0},
      {"tsx elements", SupportLang::Tsx, [](int n) { return "x = " + repeat("<a>", n) + repeat("</a>", n) + ";\n"; },
       100, 0},
      {"lua long brackets", SupportLang::Lua,
       [](int n) { return "x = [" + repeat("=", n) + "[ s ]" + repeat("=", n) + "]\n"; }, 0, 0},
      {"lua unterminated long brackets", SupportLang::Lua, [](int n) { return "zzq = 1\n" + repeat("[==[", n); }, 0, 0},
      {"lua tables", SupportLang::Lua, [](int n) { return "x = " + repeat("{", n) + repeat("}", n) + "\n"; }, 100, 0},
      {"rust raw strings", SupportLang::Rust,
       [](int n) { return "fn f() { let s = r" + repeat("#", n) + "\"x\"" + repeat("#", n) + "; }\n"; }, 100, 0},
      {"rust unterminated raw strings", SupportLang::Rust, [](int n) { return "fn f(){ zzq; " + repeat("r#\"", n); }, 0,
       0},
      {"rust nested block comments", SupportLang::Rust,
       [](int n) { return "fn f() {}\n" + repeat("/*", n) + repeat("*/", n) + "\n"; }, 300, 0},
      {"css nested rules", SupportLang::Css, [](int n) { return repeat("a {", n) + repeat("}", n) + "\n"; }, 0, 0},
      {"hcl template interpolations", SupportLang::Hcl,
       [](int n) { return "a = \"" + repeat("${\"", n) + "x" + repeat("\"}", n) + "\"\n"; }, 0, 100},
      {"hcl heredocs in interpolations", SupportLang::Hcl,
       [](int n) {
         std::string text = "a = ";
         for (int i = 0; i < n; ++i) text += "<<E" + std::to_string(i) + "\n${";
         text += "1";
         for (int i = n - 1; i >= 0; --i) text += "}\nE" + std::to_string(i) + "\n";
         return text;
       },
       0, 100},
      {"hcl nested blocks", SupportLang::Hcl, [](int n) { return repeat("b {\n", n) + repeat("}\n", n); }, 100, 0},
  };
  return all;
}

platform::Utf8View utf8(const std::string& text) { return *platform::Utf8View::validate(text); }

TEST(DeepNesting, EveryScannerGrammarGivesATreeOrStopsSayingWhy) {
  for (const Shape& shape : shapes()) {
    for (const int depth : {10, 100, 300, 1000, 10000}) {
      const std::string text = shape.text(depth);
      const auto parsed = zarvek_norvel::parse_source(shape.lang, utf8(text), {});
      const std::string what = std::string(shape.name) + " at depth " + std::to_string(depth);
      const bool lost = shape.lost_from != 0 && depth >= shape.lost_from;
      if (lost) {
        ASSERT_FALSE(parsed.has_value()) << what;
        EXPECT_EQ(parsed.error(), norvel_core::ParseError::ScannerStateLost) << what;
        continue;
      }
      if (!parsed) {
        EXPECT_EQ(parsed.error(), norvel_core::ParseError::OverBudget) << what;
        EXPECT_GT(depth, shape.clean_up_to) << what;
        continue;
      }
      if (depth <= shape.clean_up_to) {
        EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(parsed->root.tree()))) << what;
      }
    }
  }
}

}  // namespace

namespace {

using norvel_language::SupportLang;

// The smallest named node that spans the last line of `text` (without its line feed).
std::string last_line_kind(const zarvek_norvel::ParsedSource& parsed) {
  const std::string_view text = parsed.root.text();
  const std::size_t end = text.size() - 1;
  const std::size_t start = text.rfind('\n', end - 1) + 1;
  const TSNode node = ts_node_named_descendant_for_byte_range(ts_tree_root_node(parsed.root.tree()),
                                                              static_cast<std::uint32_t>(start),
                                                              static_cast<std::uint32_t>(end));
  if (ts_node_start_byte(node) != start || ts_node_end_byte(node) != end) return "(no node spans it)";
  return ts_node_type(node);
}

// A state that cannot be kept is replaced by an empty one, and what follows is read wrong: the
// heredoc swallows the command after it, the sequence's end loses the mapping pair after it, the
// template or the custom elements swallow the line after them, without a syntax error. That is
// a state too large for tree-sitter's buffer, or one that the scanner itself gives up writing
// past limits of its own (the Bash scanner, a state of its room's size; the HCL scanner, more
// than 127 template contexts or a heredoc identifier of more than 127 bytes), or cuts (the HTML
// scanner, at the buffer, with a count of the open elements it did not write). The parse gives
// no tree then, however soon after the loss it ends; the largest state that fits is read right.
TEST(DeepNesting, AStateThatCannotBeKeptGivesNoTreeEvenJustBeforeTheEnd) {
  struct Case {
    const char* name;
    SupportLang lang;
    std::string (*text)(int size);
    int fits;
    int lost;
    const char* last_line;  // the kind of the last line's node when the state fits
  };
  const auto bash_heredoc = [](int n) {
    const std::string delimiter(static_cast<std::size_t>(n), 'E');
    return "cat <<" + delimiter + "\nline\n" + delimiter + "\necho after\n";
  };
  const Case cases[] = {
      {"bash heredoc delimiter past the buffer", SupportLang::Bash, bash_heredoc, 1012, 1013, "command"},
      {"bash heredoc delimiter past the scanner's room", SupportLang::Bash, bash_heredoc, 1012, 65530, "command"},
      {"yaml sequences on one line", SupportLang::Yaml, [](int n) { return "k:\n" + repeat("- ", n) + "v\nzzq: 1\n"; },
       1015, 1016, "block_mapping_pair"},
      // two contexts a level (the string and its substitution), and one for the outer string
      {"hcl templates nested", SupportLang::Hcl,
       [](int n) { return "a = \"" + repeat("${\"", n) + "x" + repeat("\"}", n) + "\"\nb = 1\n"; }, 63, 64,
       "attribute"},
      {"hcl heredoc identifier", SupportLang::Hcl,
       [](int n) {
         const std::string identifier(static_cast<std::size_t>(n), 'E');
         return "a = <<" + identifier + "\nline\n" + identifier + "\nb = 1\n";
       },
       127, 128, "attribute"},
      // each open custom element takes two bytes and its name in the state, and the buffer 1,024
      {"html custom elements of 19-character names", SupportLang::Html,
       [](int n) {
         return repeat("<x-abcdefghijklmno00>", n) + "\n" + repeat("</x-abcdefghijklmno00>", n) + "\n<p>end</p>\n";
       },
       48, 49, "element"},
  };
  for (const Case& c : cases) {
    const std::string fits = c.text(c.fits);
    const auto parsed = zarvek_norvel::parse_source(c.lang, utf8(fits), {});
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(parsed->root.tree()))) << c.name;
    EXPECT_EQ(last_line_kind(*parsed), c.last_line) << c.name;
    const std::string lost = c.text(c.lost);
    const auto stopped = zarvek_norvel::parse_source(c.lang, utf8(lost), {});
    if (stopped) {
      ADD_FAILURE() << c.name << ": parsed, the last line read as " << last_line_kind(*stopped);
      continue;
    }
    EXPECT_EQ(stopped.error(), norvel_core::ParseError::ScannerStateLost) << c.name;
  }
}

// Ordinary lines of HTML around `depth` nested elements (named `open` and `close`), about
// `size` bytes in all.
std::string html_lines_inside(int depth, std::size_t size, const std::string& open = "<div>",
                              const std::string& close = "</div>") {
  const std::string line = "<p>text <b>bold</b> more <i>it</i></p><!-- c -->\n";
  return repeat(open, depth) + "\n" + repeat(line, static_cast<int>(size / line.size())) + repeat(close, depth) + "\n";
}

// The scanner's state is read back before each token, so a file nested d levels deep costs
// about d units per token beside the rest of its parse: a deep file of ordinary lines does work
// proportional to its size times its depth, which its budget allows at any size up to a depth
// of a few hundred, while a file whose depth grows with its size (tags left open, or all opened
// before any is closed) would do work that grows with the square of its size: its state is lost
// once it no longer fits, or the budget stops it before. A custom element counts as one element,
// whatever its name, as deep as its state fits.
TEST(DeepNesting, DepthTimesSizeIsParsedAndDepthGrowingWithTheFileStops) {
  constexpr std::size_t kSize = 400'000;
  struct Case {
    const char* name;
    std::string text;
    std::optional<norvel_core::ParseError> stop;  // none when the file is parsed
  };
  const Case cases[] = {
      {"80 levels around ordinary lines", html_lines_inside(80, kSize), std::nullopt},
      {"200 levels around ordinary lines", html_lines_inside(200, kSize), std::nullopt},
      {"40 custom elements of 19-character names around ordinary lines",
       html_lines_inside(40, kSize, "<x-abcdefghijklmno00>", "</x-abcdefghijklmno00>"), std::nullopt},
      {"48 custom elements of 19-character names around ordinary lines",
       html_lines_inside(48, kSize, "<x-abcdefghijklmno00>", "</x-abcdefghijklmno00>"), std::nullopt},
      {"1000 levels around ordinary lines", html_lines_inside(1000, kSize), norvel_core::ParseError::OverBudget},
      {"elements left open", "<p>zzq</p>" + repeat("<div>", kSize / 5), norvel_core::ParseError::ScannerStateLost},
      {"every element opened before any closes", repeat("<b>", kSize / 7) + repeat("</b>", kSize / 7),
       norvel_core::ParseError::ScannerStateLost},
  };
  for (const Case& c : cases) {
    const auto parsed = zarvek_norvel::parse_source(SupportLang::Html, utf8(c.text), {});
    EXPECT_EQ(parsed.has_value(), !c.stop.has_value()) << c.name;
    if (parsed) {
      EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(parsed->root.tree()))) << c.name;
    } else {
      EXPECT_EQ(parsed.error(), c.stop) << c.name;
    }
  }
}

}  // namespace
