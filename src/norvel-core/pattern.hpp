// Compiled structural patterns: `PatternNode`, `Pattern`, and the builders that turn pattern
// text of a language (plain, or a context with a selector kind) into a pattern.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvel-core/meta_var.hpp"
#include "norvel-core/parsed_leaves.hpp"
#include "norvel-core/pattern_error.hpp"
#include "norvel-core/source.hpp"
#include "norvel-core/strictness.hpp"
#include "norvel-core/var_names.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/box.hpp"

namespace norvel_core {

// The three kinds of pattern node (see `PatternNode`).
struct PatternMetaVar {
  MetaVariable variable;
  // The interned id of the captured name (`Capture`, `MultiCapture`); the `Pattern` sets it.
  VarId id{};
  friend bool operator==(const PatternMetaVar& a, const PatternMetaVar& b) { return a.variable == b.variable; }
};
// A leaf: punctuation, keywords and named leaves alike, with its text. The text is borrowed:
// from the pattern's own copy of its source for a pattern built from a parse (see `Pattern`).
struct PatternTerminal {
  bool named = false;
  std::uint16_t kind_id = 0;
  std::string_view text;
  friend bool operator==(const PatternTerminal&, const PatternTerminal&) = default;
};
struct PatternInternal {
  std::uint16_t kind_id = 0;
  std::uint32_t first_child = 0;
  std::uint32_t child_count = 0;
  friend bool operator==(const PatternInternal&, const PatternInternal&) = default;
};

// One node of a compiled pattern. The nodes of a pattern live in one array owned by the
// `Pattern`, so that neither copying nor dropping a deep pattern recurses; an internal node
// names its children as a range of that array (`Pattern::children`). A deep pattern has millions
// of nodes: the rare meta-variable lives apart, so that a node takes 32 bytes.
struct PatternNode {
  using MetaVar = PatternMetaVar;
  using Terminal = PatternTerminal;
  using Internal = PatternInternal;

  std::variant<Terminal, Internal, platform::Box<MetaVar>> value;

  const MetaVariable* meta_var() const {
    const MetaVar* mv = pattern_meta_var();
    return mv ? &mv->variable : nullptr;
  }
  const MetaVar* pattern_meta_var() const {
    const auto* boxed = std::get_if<platform::Box<MetaVar>>(&value);
    return boxed ? &**boxed : nullptr;
  }
  const Terminal* terminal() const { return std::get_if<Terminal>(&value); }
  const Internal* internal() const { return std::get_if<Internal>(&value); }
  // `$$$` or `$$$NAME`.
  bool is_ellipsis() const {
    const MetaVariable* var = meta_var();
    return var != nullptr && var->is_ellipsis();
  }
  // An unnamed terminal: punctuation or a keyword of the pattern.
  bool is_trivial() const {
    const Terminal* leaf = terminal();
    return leaf != nullptr && !leaf->named;
  }
  friend bool operator==(const PatternNode&, const PatternNode&) = default;
};

// A compiled pattern. It owns its nodes and the text its terminals borrow: copies share that
// text, so a terminal's text lives as long as any pattern holding the terminal. Many threads may
// read one pattern at once; changing it (its strictness, its kept leaves) is for one thread.
class Pattern {
 public:
  // `nodes[0]` is the root; the children of an internal node lie after it in the array. The
  // terminals' texts borrow from `text` (or from storage that outlives every copy of the
  // pattern, such as literals). The names of the pattern's meta-variables are interned here.
  Pattern(std::vector<PatternNode> nodes, std::optional<std::uint16_t> root_kind,
          std::shared_ptr<const std::string> text = nullptr);

  const PatternNode& root() const { return nodes_.front(); }
  std::span<const PatternNode> children(const PatternNode::Internal& node) const {
    return std::span<const PatternNode>(nodes_).subspan(node.first_child, node.child_count);
  }
  // Every node of the pattern, the root first.
  std::span<const PatternNode> nodes() const { return nodes_; }

  // The kind id of the selected node of a contextual pattern; none for a plain pattern.
  std::optional<std::uint16_t> root_kind() const { return root_kind_; }
  Strictness strictness() const { return strictness_; }
  void set_strictness(Strictness strictness) { strictness_ = strictness; }
  // The longest chain of internal nodes from the root down: how deep a match can nest.
  std::uint32_t internal_depth() const { return internal_depth_; }

  // The leaves of the whole parse the pattern was built from (its context too), kept for the
  // one reader of the pattern's tokens so that it needs no parse of its own; taking them leaves
  // this pattern without. A pattern made from nodes has none.
  void keep_parsed_leaves(std::shared_ptr<const ParsedLeaves> leaves) { parsed_leaves_ = std::move(leaves); }
  std::shared_ptr<const ParsedLeaves> take_parsed_leaves() { return std::move(parsed_leaves_); }

 private:
  std::vector<PatternNode> nodes_;
  std::shared_ptr<const std::string> text_;
  std::optional<std::uint16_t> root_kind_;
  Strictness strictness_ = Strictness::Smart;
  std::uint32_t internal_depth_ = 0;
  std::shared_ptr<const ParsedLeaves> parsed_leaves_;
};

// Compiles pattern text (already through `preprocess_pattern`) with the builder of `lang`;
// with a selector the text is a context and the pattern is its first node of that kind.
// Stops the program for a language without a grammar.
std::expected<Pattern, PatternError> build_pattern_for_lang(norvel_language::SupportLang lang, std::string_view text,
                                                            std::optional<std::string_view> selector = std::nullopt);

// The Python builder, without a selector.
std::expected<Pattern, PatternError> build_pattern_python(std::string_view text);

// Whether a node of parsed pattern text stands for its first child: it has one child, or a
// second one that is missing or has an empty kind name.
bool is_single_root(const Node& node);

// The kinds the pattern can match at its root; none means any kind.
std::optional<std::uint16_t> pattern_candidate_kinds(const Pattern& pattern);

// Adds the name of every `Capture` and `MultiCapture` of the pattern to `names`, borrowed
// from the pattern. `Set` is any set of string views with `insert`.
template <class Set>
void pattern_defined_vars(const Pattern& pattern, Set& names) {
  for (const PatternNode& node : pattern.nodes()) {
    if (const MetaVariable* var = node.meta_var()) {
      if (auto name = var->captured_name()) names.insert(*name);
    }
  }
}

}  // namespace norvel_core
