// The syntax tree of a rule regular expression, after its flags have been applied: case
// folding, dot and class contents are resolved into explicit code-point sets, anchors know
// whether they are line or text anchors. The RE2 emitter and the literal-prefix reader of the
// prefilter both walk this tree; its depth is bounded by the parser's nesting limit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::regex {

// Inclusive code-point ranges, sorted, disjoint and not adjacent.
struct CodePointRange {
  char32_t first;
  char32_t last;
  friend bool operator==(const CodePointRange&, const CodePointRange&) = default;
};
using CodePointSet = std::vector<CodePointRange>;

struct RegexNode;
using RegexNodePtr = std::unique_ptr<RegexNode>;

struct RegexNode {
  // Matches the empty string (an empty alternative or group).
  struct Empty {};
  // One code point, exactly.
  struct Literal {
    char32_t code_point;
  };
  // Any one code point of the set (classes, `.`, Perl and Unicode classes, folded letters).
  struct Class {
    CodePointSet set;
  };
  enum class AssertionKind { StartText, EndText, StartLine, EndLine, WordBoundary, NotWordBoundary };
  struct Assertion {
    AssertionKind kind;
    // Word boundaries in Unicode mode: \w is the Unicode word class on either side.
    bool unicode = false;
  };
  struct Repetition {
    std::uint32_t min;
    std::optional<std::uint32_t> max;  // none: unbounded
    bool greedy;
    RegexNodePtr child;
  };
  struct Group {
    std::optional<std::uint32_t> capture_index;  // 1-based; none for a non-capturing group
    std::optional<std::string> name;
    RegexNodePtr child;
  };
  struct Concat {
    std::vector<RegexNodePtr> children;
  };
  struct Alternation {
    std::vector<RegexNodePtr> children;
  };

  std::variant<Empty, Literal, Class, Assertion, Repetition, Group, Concat, Alternation> value;
};

struct RegexAst {
  RegexNodePtr root;
  std::uint32_t capture_count = 0;
};

}  // namespace platform::regex
