// RE2 emission of the rule regex syntax tree. Recursion follows the tree, whose depth the
// parser bounds by its nesting limit.
#include "platform/regex/emit.hpp"

#include <fmt/format.h>

#include <string_view>

#include "platform/regex/unicode.hpp"

namespace platform::regex {
namespace {

void emit_code_point(std::string& out, char32_t c) {
  constexpr std::string_view meta = "\\.+*?()|[]{}^$#&-~ ";
  // The range check has to come before the cast: U+012A cut down to one byte would be 0x2A, and so
  // be taken for `*`.
  if (c < 0x80 && meta.find(static_cast<char>(c)) != std::string_view::npos) {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c > 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
  } else {
    // Doubled braces are literal ones to fmt, so U+00E9 comes out as `\x{E9}`.
    out += fmt::format("\\x{{{:X}}}", static_cast<std::uint32_t>(c));
  }
}

void emit_class(std::string& out, const CodePointSet& set) {
  if (set.empty()) {
    out += "[^\\x00-\\x{10FFFF}]";  // matches nothing
    return;
  }
  if (set.size() == 1 && set.front().first == set.front().last) {
    emit_code_point(out, set.front().first);
    return;
  }
  out += '[';
  // Bounds are written in hex, so a `]`, `^` or `-` in the set cannot be read as class syntax: a-c
  // plus x gives `[\x{61}-\x{63}\x{78}]`.
  for (const CodePointRange& range : set) {
    out += fmt::format("\\x{{{:X}}}", static_cast<std::uint32_t>(range.first));
    if (range.last != range.first) out += fmt::format("-\\x{{{:X}}}", static_cast<std::uint32_t>(range.last));
  }
  out += ']';
}

// Whether the node is written as one unit that a repetition can follow directly.
bool is_atom(const RegexNode& node) {
  return std::holds_alternative<RegexNode::Literal>(node.value) ||
         std::holds_alternative<RegexNode::Class>(node.value) || std::holds_alternative<RegexNode::Group>(node.value);
}

void emit(std::string& out, const RegexNode& node);

// Visitor with one overload per node kind, appending to the caller's string; it recurses through
// `emit`. A kind added to the variant without an overload here fails to compile.
struct Emitter {
  std::string& out;
  void operator()(const RegexNode::Empty&) const {}
  void operator()(const RegexNode::Literal& literal) const { emit_code_point(out, literal.code_point); }
  void operator()(const RegexNode::Class& cls) const { emit_class(out, cls.set); }
  void operator()(const RegexNode::Assertion& assertion) const {
    switch (assertion.kind) {
      case RegexNode::AssertionKind::StartText: out += "\\A"; break;
      case RegexNode::AssertionKind::EndText: out += "\\z"; break;
      case RegexNode::AssertionKind::StartLine: out += "(?m:^)"; break;
      case RegexNode::AssertionKind::EndLine: out += "(?m:$)"; break;
      case RegexNode::AssertionKind::WordBoundary: out += "\\b"; break;
      case RegexNode::AssertionKind::NotWordBoundary: out += "\\B"; break;
    }
  }
  void operator()(const RegexNode::Repetition& rep) const {
    const bool atom = is_atom(*rep.child);
    // Without the wrapper, a repeated concatenation `ab` would become `ab*`, which repeats only
    // `b`, and an optional `a*` would become the lazy `a*?`.
    if (!atom) out += "(?:";
    emit(out, *rep.child);
    if (!atom) out += ')';
    if (rep.min == 0 && !rep.max) {
      out += '*';
    } else if (rep.min == 1 && !rep.max) {
      out += '+';
    } else if (rep.min == 0 && rep.max == 1u) {
      out += '?';
    } else if (!rep.max) {
      // Unbounded counts such as `{2,}` must be handled before the branches below, which
      // dereference `max`.
      out += fmt::format("{{{},}}", rep.min);
    } else if (*rep.max == rep.min) {
      out += fmt::format("{{{}}}", rep.min);
    } else {
      out += fmt::format("{{{},{}}}", rep.min, *rep.max);
    }
    if (!rep.greedy) out += '?';
  }
  void operator()(const RegexNode::Group& group) const {
    if (group.name) {
      out += "(?P<" + *group.name + ">";
    } else if (group.capture_index) {
      // The index itself is not written: RE2 numbers captures by their opening parentheses, so the
      // wrappers added elsewhere use `(?:` to leave the numbering alone.
      out += '(';
    } else {
      out += "(?:";
    }
    emit(out, *group.child);
    out += ')';
  }
  void operator()(const RegexNode::Concat& concat) const {
    for (const RegexNodePtr& child : concat.children) emit(out, *child);
  }
  void operator()(const RegexNode::Alternation& alternation) const {
    // The parentheses confine `|` to this node: `a`, then b or c, then `d` gives `a(?:b|c)d`, not
    // `ab|cd`. An empty branch writes nothing, as in `(?:a|)`.
    out += "(?:";
    for (std::size_t i = 0; i < alternation.children.size(); ++i) {
      if (i > 0) out += '|';
      emit(out, *alternation.children[i]);
    }
    out += ')';
  }
};

void emit(std::string& out, const RegexNode& node) { std::visit(Emitter{out}, node.value); }

}  // namespace

// The root must not be null, as it is dereferenced without a check.
std::string emit_re2(const RegexAst& ast) {
  std::string out;
  emit(out, *ast.root);
  return out;
}

}  // namespace platform::regex
