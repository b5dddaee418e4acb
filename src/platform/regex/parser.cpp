// Recursive-descent parser of the rule regex dialect. Recursion follows groups and nested
// classes only, and stops at the nesting limit, so hostile patterns cannot exhaust the stack.
#include "platform/regex/parser.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/reader/messages.hpp"
#include "platform/regex/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace platform::regex {
namespace {

// Turns the text of a pattern into a syntax tree in one forward pass, or into the first error with
// its byte offset. The pattern is decoded to code points up front, and the parser methods then
// share one cursor into them, so a method leaves the cursor where its caller goes on. Control runs
// from alternation to groups, atoms and repetitions, and a group calls back into alternation for
// its body. The flags travel as parameters rather than as parser state, which gives them the scope
// of the group they stand in. The capture counter and the list of group names span the whole
// pattern.
struct Flags {
  bool case_insensitive = false;  // i
  bool multi_line = false;        // m
  bool dot_all = false;           // s
  bool swap_greed = false;        // U
  bool unicode = true;            // u
  bool verbose = false;           // x
};

// The parser moves by code point but reports errors by byte, so each one keeps where it began. In
// `éa` the `a` has index 1 and offset 2.
struct CodePoint {
  char32_t value;
  std::size_t offset;
};

// Needs valid UTF-8: the lead byte alone decides how many bytes are read, with no bounds check on
// the rest. parse_regex validates the pattern before a Parser is built.
std::vector<CodePoint> decode(std::string_view text) {
  std::vector<CodePoint> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The lead byte gives its low bits and each continuation byte adds six more. For E2 82 AC the
    // length is 3, and the value goes 0x2, 0x82, 0x20AC.
    char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back({cp, i});
    i += length;
  }
  return out;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
// ASCII white space only; the range from tab to carriage return takes in line feed, vertical tab
// and form feed. Verbose mode skips just these, so a no-break space stays a literal.
bool is_space(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Returns -1 for anything that is not a hex digit, including the 0 that peek gives past the end.
int hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

RegexNodePtr make(auto value) {
  auto node = std::make_unique<RegexNode>();
  node->value = std::move(value);
  return node;
}

// A parsed item and how deep it nests.
struct Item {
  // The height counts the groups and repetitions stacked inside the item. Atoms have 0, a group or
  // repetition adds 1, and a concatenation or alternation takes the maximum of its children.
  // `(a*)+` goes 0, 1, 2, 3.
  RegexNodePtr node;
  std::uint32_t height;
};

// What an escape stands for: one code point, a class, or an assertion.
struct Escape {
  // Exactly one of the three is set, and callers test them in turn.
  std::optional<char32_t> code_point;
  std::optional<CodePointSet> set;
  std::optional<RegexNode::Assertion> assertion;
};

enum class SetOp { Intersection, Difference, SymmetricDifference };

class Parser {
 public:
  // The byte size is kept beside the decoded text because it is the offset reported for errors at
  // the end of the pattern.
  Parser(std::string_view pattern, const RegexParseOptions& options)
      : chars_(decode(pattern)), size_(pattern.size()), options_(options) {}

  std::expected<RegexAst, RegexSyntaxError> parse() {
    Flags flags;
    auto body = parse_alternation(flags, 0);
    if (!body) return std::unexpected(std::move(body.error()));
    // The top-level alternation stops only at the end or at a `)`, so anything left over is a
    // parenthesis that no group opened. `a)` fails at byte 1.
    if (!at_end()) return fail("unopened group", offset());
    return RegexAst{std::move(body->node), captures_};
  }

 private:
  using Result = std::expected<Item, RegexSyntaxError>;

  bool at_end() const { return pos_ >= chars_.size(); }
  // Gives 0 past the end, which a NUL in the pattern also gives. Where the difference matters,
  // callers ask at_end() or has() as well.
  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < chars_.size() ? chars_[pos_ + ahead].value : char32_t{0};
  }
  bool has(std::size_t ahead) const { return pos_ + ahead < chars_.size(); }
  std::size_t offset() const { return at_end() ? size_ : chars_[pos_].offset; }
  std::size_t offset_at(std::size_t index) const { return index < chars_.size() ? chars_[index].offset : size_; }
  // Consumes the code point only when it matches, so a false result leaves the cursor untouched.
  bool eat(char32_t c) {
    if (at_end() || peek() != c) return false;
    ++pos_;
    return true;
  }
  static std::unexpected<RegexSyntaxError> fail(std::string message, std::size_t at) {
    return std::unexpected(RegexSyntaxError{std::move(message), at});
  }
  // The limit itself is still allowed: with 250, depth 250 passes and 251 fails. It serves both
  // for the recursion depth of groups and classes and for the height of repetitions.
  std::expected<void, RegexSyntaxError> check_depth(std::uint32_t depth, std::size_t at) const {
    if (depth > options_.nest_limit) {
      return fail(fmt::format("nesting deeper than the limit of {}", options_.nest_limit), at);
    }
    return {};
  }

  // In verbose mode, white space and `#` comments between items mean nothing.
  void skip_verbose(const Flags& flags) {
    if (!flags.verbose) return;
    while (!at_end()) {
      if (is_space(peek())) {
        ++pos_;
      } else if (peek() == '#') {
        while (!at_end() && peek() != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // Alternatives up to a `)` (left in place) or the end. `flags` changes with `(?flags)`.
  Result parse_alternation(Flags& flags, std::uint32_t depth) {
    std::vector<Item> alternatives;
    std::vector<Item> concat;
    // Ends the current alternative. An empty one becomes an Empty node, so `a|` has two
    // alternatives, and a single item is passed on without a Concat around it.
    auto close_concat = [&] {
      std::uint32_t height = 0;
      for (const Item& item : concat) height = std::max(height, item.height);
      if (concat.empty()) {
        alternatives.push_back({make(RegexNode::Empty{}), 0});
      } else if (concat.size() == 1) {
        alternatives.push_back(std::move(concat.front()));
      } else {
        RegexNode::Concat node;
        for (Item& item : concat) node.children.push_back(std::move(item.node));
        alternatives.push_back({make(std::move(node)), height});
      }
      concat.clear();
    };
    while (true) {
      skip_verbose(flags);
      // The `)` is left for parse_group to consume, or for parse to report when no group is open.
      if (at_end() || peek() == ')') break;
      const std::size_t start = offset();
      const char32_t c = peek();
      // Flags are not reset here, so a setting made in one alternative holds for those after it:
      // in `a(?i)b|c` both `b` and `c` ignore case.
      if (c == '|') {
        ++pos_;
        close_concat();
        continue;
      }
      // A `{` that does not begin a count form falls through to parse_atom and is an ordinary
      // literal, as in `a{x}` or `a{,}`.
      if (c == '*' || c == '+' || c == '?' || (c == '{' && counted_repetition_ahead())) {
        if (concat.empty()) return fail("repetition operator missing expression", start);
        auto repeated = parse_repetition(std::move(concat.back()), flags);
        if (!repeated) return repeated;
        // Stacked operators such as `a**` are handled by this loop and not by recursion, so the
        // depth parameter never sees them. Checking the height keeps a long run of operators from
        // building a tree of unlimited height.
        if (auto ok = check_depth(repeated->height, start); !ok) return std::unexpected(ok.error());
        concat.back() = std::move(*repeated);
        continue;
      }
      if (c == '(') {
        auto group = parse_group(flags, depth);
        if (!group) return std::unexpected(std::move(group.error()));
        // A flag setting such as `(?i)` yields no item; it has already changed `flags` for what
        // follows.
        if (*group) concat.push_back(std::move(**group));
        continue;
      }
      auto item = parse_atom(flags, depth);
      if (!item) return item;
      concat.push_back(std::move(*item));
    }
    close_concat();
    // A lone alternative is returned as it is, so an Alternation node has at least two children.
    if (alternatives.size() == 1) return std::move(alternatives.front());
    std::uint32_t height = 0;
    RegexNode::Alternation node;
    for (Item& item : alternatives) {
      height = std::max(height, item.height);
      node.children.push_back(std::move(item.node));
    }
    return Item{make(std::move(node)), height};
  }

  // `{` followed by a count form: `{n}`, `{n,}`, `{n,m}`, `{,m}`.
  bool counted_repetition_ahead() const {
    std::size_t k = 1;
    bool digits = false;
    while (has(k) && is_ascii_digit(peek(k))) {
      ++k;
      digits = true;
    }
    if (has(k) && peek(k) == ',') {
      ++k;
      while (has(k) && is_ascii_digit(peek(k))) {
        ++k;
        digits = true;
      }
    }
    return digits && has(k) && peek(k) == '}';
  }

  // Without digits it returns 0 and consumes nothing, which is how `{,5}` gets its minimum of 0.
  std::expected<std::uint32_t, RegexSyntaxError> parse_count() {
    const std::size_t start = offset();
    std::uint64_t value = 0;
    while (!at_end() && is_ascii_digit(peek())) {
      value = value * 10 + (peek() - '0');
      // Testing after each digit stops at the first value above the limit, so a long run of digits
      // cannot overflow. With a limit of 1000, `10001` passes at 1000 and fails at the next digit.
      if (value > options_.max_repeat) {
        return fail(fmt::format("repetition count above {} cannot be expressed", options_.max_repeat), start);
      }
      ++pos_;
    }
    return static_cast<std::uint32_t>(value);
  }

  // Takes ownership of the item before the operator and wraps it. An absent maximum means
  // unbounded: `*` gives 0 and none, `+` gives 1 and none, `?` gives 0 and 1, `{3}` gives 3 and 3,
  // and `{3,}` gives 3 and none.
  Result parse_repetition(Item subject, const Flags& flags) {
    const char32_t op = peek();
    const std::size_t start = offset();
    ++pos_;
    std::uint32_t min = 0;
    std::optional<std::uint32_t> max;
    if (op == '+') {
      min = 1;
    } else if (op == '?') {
      max = 1;
    } else if (op == '{') {
      const bool has_min = is_ascii_digit(peek());
      auto low = parse_count();
      if (!low) return std::unexpected(low.error());
      min = *low;
      if (eat(',')) {
        if (is_ascii_digit(peek())) {
          auto high = parse_count();
          if (!high) return std::unexpected(high.error());
          max = *high;
        } else if (!has_min) {
          return fail("invalid repetition count", start);
        }
      } else {
        max = min;
      }
      eat('}');
      if (max && *max < min) return fail("invalid repetition count range, the start must be <= the end", start);
    }
    const bool lazy = eat('?');
    // The comparison is true for a greedy repetition. Without `U`, `a*` compares false with false
    // and is greedy while `a*?` is lazy; under `U` the two swap.
    RegexNode::Repetition node{min, max, lazy == flags.swap_greed, std::move(subject.node)};
    return Item{make(std::move(node)), subject.height + 1};
  }

  // A group, or nothing for a flag setting `(?flags)` (which changes `flags`).
  std::expected<std::optional<Item>, RegexSyntaxError> parse_group(Flags& flags, std::uint32_t depth) {
    const std::size_t open = offset();
    ++pos_;
    // The check comes before the body is parsed, so the recursion stops at the limit instead of
    // after passing it.
    if (auto ok = check_depth(depth + 1, open); !ok) return std::unexpected(ok.error());
    std::optional<std::uint32_t> capture;
    std::optional<std::string> name;
    // The body works on a copy, so flags set inside a group end at its `)`. Only the `(?flags)`
    // form writes the copy back to the enclosing group.
    Flags inner = flags;
    if (eat('?')) {
      // Look-behind has to be ruled out before names are tried, since `(?<=` and `(?<!` also begin
      // with `<`.
      if (peek() == '=' || peek() == '!' || (peek() == '<' && (peek(1) == '=' || peek(1) == '!'))) {
        return fail("look-around, including look-ahead and look-behind, is not supported", open);
      }
      // Skipping the `P` lets `(?P<name>` and `(?<name>` share the path below. Any other `P` stays
      // in place and is refused as a backreference or an unknown flag.
      if (peek() == 'P' && peek(1) == '<') ++pos_;
      if (peek() == 'P' && peek(1) == '=') return fail("backreferences are not supported", open);
      if (eat('<')) {
        auto parsed = parse_group_name(open);
        if (!parsed) return std::unexpected(parsed.error());
        name = std::move(*parsed);
        // Numbered before the body is parsed, so groups count by their opening parenthesis: in
        // `((a)b)` the outer group is 1 and the inner one 2. Flag groups and `(?:` take no number.
        capture = ++captures_;
      } else {
        auto ended_by_colon = parse_flags(inner);
        if (!ended_by_colon) return std::unexpected(ended_by_colon.error());
        if (!*ended_by_colon) {
          flags = inner;  // `(?flags)`: the rest of the enclosing group
          return std::optional<Item>();
        }
      }
    } else {
      capture = ++captures_;
    }
    auto body = parse_alternation(inner, depth + 1);
    if (!body) return std::unexpected(std::move(body.error()));
    if (!eat(')')) return fail("unclosed group", open);
    RegexNode::Group node{capture, std::move(name), std::move(body->node)};
    return std::optional<Item>(Item{make(std::move(node)), body->height + 1});
  }

  // Starts just after the `<` and consumes the closing `>`. Names must be unique across the whole
  // pattern, not just within one alternative.
  std::expected<std::string, RegexSyntaxError> parse_group_name(std::size_t open) {
    std::string name;
    const std::size_t start = offset();
    while (!at_end() && peek() != '>') {
      const char32_t c = peek();
      const bool first = name.empty();
      if (!(is_ascii_letter(c) || c == '_' || (!first && is_ascii_digit(c)))) {
        return fail("capture group names may only hold ASCII letters, digits and `_`, and may not start with a digit",
                    offset());
      }
      // The check above lets only ASCII through, so narrowing to char loses nothing.
      name += static_cast<char>(c);
      ++pos_;
    }
    if (at_end()) return fail("unclosed capture group name", open);
    if (name.empty()) return fail("empty capture group name", start);
    ++pos_;
    for (const std::string& seen : names_) {
      if (seen == name) return fail(fmt::format("duplicate capture group name `{}`", name), start);
    }
    names_.push_back(name);
    return name;
  }

  // Flags after `(?` up to `:` (true) or `)` (false), applied to `flags`.
  std::expected<bool, RegexSyntaxError> parse_flags(Flags& flags) {
    const std::size_t start = offset();
    bool negate = false;
    // Tells `(?i-)`, which is an error, from `(?i-s)`, where at least one flag follows the minus
    // sign.
    bool negation_has_flag = false;
    bool any = false;
    std::vector<char32_t> seen;
    while (!at_end()) {
      const char32_t c = peek();
      const std::size_t at = offset();
      ++pos_;
      if (c == ':' || c == ')') {
        if (negate && !negation_has_flag) return fail("flag negation without flags", at);
        // An empty list is an error only before `)`: `(?:` is the plain non-capturing group, while
        // `(?)` would do nothing.
        if (!any && c == ')') return fail("empty flag group", start);
        return c == ':';
      }
      if (c == '-') {
        if (negate) return fail("repeated flag negation", at);
        negate = true;
        continue;
      }
      // The list covers both sides of the minus sign, so `(?i-i)` is refused as a duplicate.
      for (char32_t s : seen) {
        if (s == c) return fail("duplicate flag", at);
      }
      seen.push_back(c);
      const bool on = !negate;
      switch (c) {
        case 'i': flags.case_insensitive = on; break;
        case 'm': flags.multi_line = on; break;
        case 's': flags.dot_all = on; break;
        case 'U': flags.swap_greed = on; break;
        case 'u': flags.unicode = on; break;
        case 'x': flags.verbose = on; break;
        case 'R': return fail("the CRLF flag `R` is not supported", at);
        default: return fail("unrecognized flag", at);
      }
      any = true;
      if (negate) negation_has_flag = true;
    }
    return fail("unclosed group", start);
  }

  // Under `i` a code point with other case forms becomes a class of all of them. One whose closure
  // is just itself, such as a digit, stays a Literal.
  Item literal_item(char32_t c, const Flags& flags) const {
    if (flags.case_insensitive) {
      CodePointSet set = case_closure({{c, c}}, flags.unicode);
      if (set.size() != 1 || set.front().first != set.front().last) return {make(RegexNode::Class{std::move(set)}), 0};
    }
    return {make(RegexNode::Literal{c}), 0};
  }

  // A class item ready for the tree: folded under `i`.
  Item class_item(CodePointSet set, const Flags& flags) const {
    if (flags.case_insensitive) set = case_closure(set, flags.unicode);
    return {make(RegexNode::Class{std::move(set)}), 0};
  }

  // Operators, `|`, groups and `)` have been taken by parse_alternation before this call. What
  // reaches the default case is literal, including `]`, `}` and a `{` without a count.
  Result parse_atom(const Flags& flags, std::uint32_t depth) {
    const std::size_t start = offset();
    const char32_t c = peek();
    if (c == '[') return parse_bracket_class(flags, depth);
    if (c == '\\') {
      auto escape = parse_escape(flags, false);
      if (!escape) return std::unexpected(escape.error());
      if (escape->code_point) return literal_item(*escape->code_point, flags);
      if (escape->set) return class_item(std::move(*escape->set), flags);
      return Item{make(*escape->assertion), 0};
    }
    ++pos_;
    switch (c) {
      case '.': {
        if (!flags.unicode) return fail("`.` without Unicode mode can match invalid UTF-8", start);
        if (flags.dot_all) return Item{make(RegexNode::Class{all_scalars()}), 0};
        // Without `s` the dot leaves out the line feed only; a carriage return still matches.
        return Item{make(RegexNode::Class{set_difference(all_scalars(), {{'\n', '\n'}})}), 0};
      }
      case '^':
        return Item{make(RegexNode::Assertion{flags.multi_line ? RegexNode::AssertionKind::StartLine
                                                               : RegexNode::AssertionKind::StartText}),
                    0};
      case '$':
        return Item{make(RegexNode::Assertion{flags.multi_line ? RegexNode::AssertionKind::EndLine
                                                               : RegexNode::AssertionKind::EndText}),
                    0};
      default: return literal_item(c, flags);
    }
  }

  // Reads either `{...}` with one to eight digits or exactly `fixed_digits` digits. `\x41` and
  // `\x{41}` both give 4 * 16 + 1 = 65, the letter A.
  std::expected<char32_t, RegexSyntaxError> parse_hex(std::size_t start, std::size_t fixed_digits, bool unicode) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    if (eat('{')) {
      while (!at_end() && peek() != '}') {
        const int h = hex_value(peek());
        // Eight digits at most keep the value within 32 bits, so the accumulation cannot overflow
        // before the range check below.
        if (h < 0 || digits >= 8) return fail("invalid hexadecimal escape", start);
        value = value * 16 + static_cast<std::uint64_t>(h);
        ++digits;
        ++pos_;
      }
      if (!eat('}') || digits == 0) return fail("invalid hexadecimal escape", start);
    } else {
      for (; digits < fixed_digits; ++digits) {
        const int h = hex_value(peek());
        if (at_end() || h < 0) return fail("invalid hexadecimal escape", start);
        value = value * 16 + static_cast<std::uint64_t>(h);
        ++pos_;
      }
    }
    // Surrogates are refused along with values above the Unicode maximum, because UTF-8 cannot
    // encode them.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return fail("hexadecimal escape is not a Unicode scalar value", start);
    }
    if (!unicode && value > 0x7F)
      return fail("a byte escape above \\x7F without Unicode mode can match invalid UTF-8", start);
    return static_cast<char32_t>(value);
  }

  // Reads what follows `\p` or `\P`: a single letter as in `\pL`, or a name in braces. Each sign
  // of negation flips the result, so `\P{^L}` means the same as `\p{L}`.
  std::expected<Escape, RegexSyntaxError> unicode_class_escape(std::size_t start, bool negated, const Flags& flags) {
    if (!flags.unicode) return fail("Unicode classes need Unicode mode", start);
    std::string name;
    if (eat('{')) {
      while (!at_end() && peek() != '}') {
        if (peek() > 0x7F) return fail("unknown Unicode property", start);
        name += static_cast<char>(peek());
        ++pos_;
      }
      if (!eat('}')) return fail("unclosed Unicode class", start);
    } else if (!at_end() && is_ascii_letter(peek())) {
      name += static_cast<char>(peek());
      ++pos_;
    } else {
      return fail("invalid Unicode class", start);
    }
    if (!name.empty() && name.front() == '^') {
      negated = !negated;
      name.erase(0, 1);
    }
    if (const std::size_t ne = name.find("!="); ne != std::string::npos) {
      negated = !negated;
      // Dropping just the `!` leaves the `=` form for the lookup, with the negation kept in the
      // flag. `\P{sc!=Greek}` flips twice and ends up as plain Greek.
      name.erase(ne, 1);  // "sc!=Greek" -> "sc=Greek"
    }
    auto set = unicode_property(name);
    if (!set) return fail(fmt::format("unknown Unicode property `{}`", reader::one_line(name)), start);
    return Escape{std::nullopt, negated ? set_complement(*set) : std::move(*set), std::nullopt};
  }

  // After a backslash (at the current position). Inside a class, assertions are refused.
  std::expected<Escape, RegexSyntaxError> parse_escape(const Flags& flags, bool in_class) {
    // Errors point at the backslash, not at the character after it.
    const std::size_t start = offset();
    ++pos_;
    if (at_end()) return fail("incomplete escape sequence", start);
    const char32_t c = peek();
    ++pos_;
    auto assertion = [&](RegexNode::AssertionKind kind) -> std::expected<Escape, RegexSyntaxError> {
      if (in_class) return fail("assertions cannot appear in a character class", start);
      return Escape{std::nullopt, std::nullopt, RegexNode::Assertion{kind, flags.unicode}};
    };
    auto perl = [&](PerlClass kind, bool negated) -> std::expected<Escape, RegexSyntaxError> {
      const CodePointSet& set = perl_class(kind, flags.unicode);
      if (!negated) return Escape{std::nullopt, set, std::nullopt};
      // The complement would hold code points above 0x7F, which a pattern without Unicode mode may
      // not match.
      if (!flags.unicode) return fail("a negated Perl class without Unicode mode can match invalid UTF-8", start);
      return Escape{std::nullopt, set_complement(set), std::nullopt};
    };
    switch (c) {
      case 'a': return Escape{char32_t{7}, std::nullopt, std::nullopt};
      case 'f': return Escape{char32_t{12}, std::nullopt, std::nullopt};
      case 't': return Escape{char32_t{'\t'}, std::nullopt, std::nullopt};
      case 'n': return Escape{char32_t{'\n'}, std::nullopt, std::nullopt};
      case 'r': return Escape{char32_t{'\r'}, std::nullopt, std::nullopt};
      case 'v': return Escape{char32_t{11}, std::nullopt, std::nullopt};
      case 'x':
      case 'u':
      case 'U': {
        auto cp = parse_hex(start, c == 'x' ? 2 : c == 'u' ? 4 : 8, flags.unicode);
        if (!cp) return std::unexpected(cp.error());
        return Escape{*cp, std::nullopt, std::nullopt};
      }
      case 'd': return perl(PerlClass::Digit, false);
      case 'D': return perl(PerlClass::Digit, true);
      case 's': return perl(PerlClass::Space, false);
      case 'S': return perl(PerlClass::Space, true);
      case 'w': return perl(PerlClass::Word, false);
      case 'W': return perl(PerlClass::Word, true);
      case 'p': return unicode_class_escape(start, false, flags);
      case 'P': return unicode_class_escape(start, true, flags);
      case 'A': return assertion(RegexNode::AssertionKind::StartText);
      case 'z': return assertion(RegexNode::AssertionKind::EndText);
      case 'b':
        // Only a letter after the brace marks the named form. `\b{2}` passes and is read as a
        // counted repetition of the boundary.
        if (!in_class && peek() == '{' && is_ascii_letter(peek(1))) {
          return fail("the word boundary assertions \\b{...} are not supported", start);
        }
        return assertion(RegexNode::AssertionKind::WordBoundary);
      case 'B': return assertion(RegexNode::AssertionKind::NotWordBoundary);
      case '<':
      case '>': return fail("the word boundary assertions \\< and \\> are not supported", start);
      case 'k': return fail("backreferences are not supported", start);
      case '0': return fail("octal escapes are not supported", start);
      default: break;
    }
    if (c >= '1' && c <= '9') return fail("backreferences are not supported", start);
    // Any other ASCII character that is not a letter or digit stands for itself. Unknown letters
    // are errors, so a mistyped escape is not silently read as a literal.
    if (c < 0x80 && !is_ascii_letter(c) && !is_ascii_digit(c)) return Escape{c, std::nullopt, std::nullopt};
    return fail("unrecognized escape sequence", start);
  }

  // One code point of a class (a literal or an escape that is one), or a set.
  std::expected<Escape, RegexSyntaxError> parse_class_atom(const Flags& flags) {
    // The caller must have made sure that a code point is left, since none of the checks here look
    // for the end.
    if (peek() == '\\') return parse_escape(flags, true);
    const char32_t c = peek();
    ++pos_;
    return Escape{c, std::nullopt, std::nullopt};
  }

  Result parse_bracket_class(const Flags& flags, std::uint32_t depth) {
    // A class goes one level deeper than the group around it, so groups and nested classes draw on
    // the same limit. In `([a])` the group is checked at 1 and the class at 2.
    auto set = parse_class_set(flags, depth + 1);
    if (!set) return std::unexpected(std::move(set.error()));
    return Item{make(RegexNode::Class{std::move(*set)}), 0};
  }

  // True at a doubled `&`, `-` or `~`, the three set operators. A single one is an ordinary class
  // character or, for `-`, part of a range.
  bool op_ahead() const {
    const char32_t c = peek();
    return (c == '&' || c == '-' || c == '~') && peek(1) == c && has(1);
  }

  // At `[`: the class's set, folded under `i` and negated as written.
  std::expected<CodePointSet, RegexSyntaxError> parse_class_set(const Flags& flags, std::uint32_t depth) {
    const std::size_t open = offset();
    if (auto ok = check_depth(depth, open); !ok) return std::unexpected(ok.error());
    ++pos_;
    const bool negated = eat('^');
    std::optional<CodePointSet> left;  // the result of the operations so far
    std::optional<SetOp> op;
    // Union of the items since the last operator. Each operator folds it into `left` and starts it
    // afresh.
    CodePointSet current;
    bool first = true;
    // Operators have equal rank and apply from left to right. For `[a-z&&c-f--d]`, `left` is a-z,
    // then c-f after the intersection, then c, e and f after the difference.
    auto combine = [&] {
      if (!op) {
        left = std::move(current);
      } else if (*op == SetOp::Intersection) {
        left = set_intersection(*left, current);
      } else if (*op == SetOp::Difference) {
        left = set_difference(*left, current);
      } else {
        left = set_symmetric_difference(*left, current);
      }
      current.clear();
    };
    while (true) {
      skip_verbose(flags);
      if (at_end()) return std::unexpected(RegexSyntaxError{"unclosed character class", open});
      const char32_t c = peek();
      // A `]` directly after `[` or `[^` is a literal, so `[]a]` holds `]` and `a`.
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      if (op_ahead()) {
        combine();
        op = c == '&' ? SetOp::Intersection : c == '-' ? SetOp::Difference : SetOp::SymmetricDifference;
        pos_ += 2;
        continue;
      }
      if (c == '[') {
        if (peek(1) == ':') {
          // No result means the text only looked like a POSIX class; the cursor is back at `[` and
          // the nested class below reads it.
          if (auto posix = parse_posix_class(flags)) {
            if (!*posix) return std::unexpected(posix->error());
            current = set_union(current, **posix);
            continue;
          }
        }
        auto nested = parse_class_set(flags, depth + 1);
        if (!nested) return nested;
        current = set_union(current, *nested);
        continue;
      }
      const std::size_t item_start = offset();
      auto atom = parse_class_atom(flags);
      if (!atom) return std::unexpected(atom.error());
      if (atom->set) {
        current = set_union(current, *atom->set);
        continue;
      }
      char32_t low = *atom->code_point;
      char32_t high = low;
      // A `-` before `]` is a literal, as in `[a-]`, and a doubled one is the difference operator,
      // so `[a--b]` is not read as a range.
      if (peek() == '-' && has(1) && peek(1) != ']' && !op_ahead()) {
        ++pos_;
        auto end = parse_class_atom(flags);
        if (!end) return std::unexpected(end.error());
        if (!end->code_point) return fail("invalid character class range", item_start);
        high = *end->code_point;
        if (high < low) return fail("invalid character class range, the start must be <= the end", item_start);
      }
      if (!flags.unicode && high > 0x7F) {
        return fail("a non-ASCII class item without Unicode mode can match invalid UTF-8", item_start);
      }
      current = set_union(current, {{low, high}});
    }
    // The last operand has no operator after it, so it is folded in here. With no operator at all
    // this simply moves `current` into `left`, which therefore has a value from here on.
    combine();
    CodePointSet result = std::move(*left);
    // Folding must come before the complement. Under `i`, `[^a]` folds to `A` and `a` and then
    // excludes both; the other way round, the `A` left in the complement would bring `a` back.
    if (flags.case_insensitive) result = case_closure(result, flags.unicode);
    if (negated) {
      if (!flags.unicode) return fail("a negated class without Unicode mode can match invalid UTF-8", open);
      result = set_complement(result);
    }
    return result;
  }

  // `[:name:]` or `[:^name:]`; nothing when the text there is not of that form (then it is a
  // nested class that starts with `:`).
  std::optional<std::expected<CodePointSet, RegexSyntaxError>> parse_posix_class(const Flags& flags) {
    // Only the cursor moves before the form is certain, so restoring it undoes the attempt in
    // full.
    const std::size_t saved = pos_;
    const std::size_t start = offset();
    pos_ += 2;
    const bool negated = eat('^');
    std::string name;
    while (!at_end() && is_ascii_letter(peek())) {
      name += static_cast<char>(peek());
      ++pos_;
    }
    if (!(peek() == ':' && peek(1) == ']' && has(1))) {
      pos_ = saved;
      return std::nullopt;
    }
    pos_ += 2;
    auto set = posix_class(name);
    // Once the `[:name:]` form is complete, an unknown name is an error and not a nested class.
    if (!set) return std::unexpected(RegexSyntaxError{"invalid ASCII class name", start});
    if (!negated) return std::move(*set);
    if (!flags.unicode)
      return std::unexpected(RegexSyntaxError{"a negated class without Unicode mode can match invalid UTF-8", start});
    return set_complement(*set);
  }

  std::vector<CodePoint> chars_;
  std::size_t size_;
  RegexParseOptions options_;
  std::size_t pos_ = 0;
  std::uint32_t captures_ = 0;
  std::vector<std::string> names_;
};

}  // namespace

std::string RegexSyntaxError::display() const {
  return fmt::format("regex parse error at byte {}: {}", offset, message);
}

std::expected<RegexAst, RegexSyntaxError> parse_regex(std::string_view pattern, const RegexParseOptions& options) {
  // Has to come first, because decode trusts lead bytes. The length of the valid prefix is also
  // the offset of the first bad byte.
  if (!is_valid_utf8(pattern))
    return std::unexpected(RegexSyntaxError{"the pattern is not valid UTF-8", valid_utf8_prefix(pattern)});
  return Parser(pattern, options).parse();
}

}  // namespace platform::regex
