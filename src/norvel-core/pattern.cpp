// Pattern compilation: parse the text, pick the node the pattern stands for, convert it.
#include "norvel-core/pattern.hpp"

#include <algorithm>
#include <utility>

#include "norvel-core/node_iteration.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "norvel-language/parsers.hpp"
#include "platform/invariant.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_core {

Pattern::Pattern(std::vector<PatternNode> nodes, std::optional<std::uint16_t> root_kind)
    : nodes_(std::move(nodes)), root_kind_(root_kind) {
  if (nodes_.empty()) platform::invariant_failure("a pattern has at least its root node");
  // Children always lie after their parent, so one forward pass gives every node's depth.
  std::vector<std::uint32_t> depth(nodes_.size(), 0);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (auto* var = std::get_if<PatternNode::MetaVar>(&nodes_[i].value)) {
      if (auto name = var->variable.captured_name()) var->id = intern_var(*name);
      continue;
    }
    const PatternNode::Internal* internal = nodes_[i].internal();
    if (internal == nullptr) continue;
    const std::size_t end = std::size_t{internal->first_child} + internal->child_count;
    if (internal->first_child <= i || end > nodes_.size()) {
      platform::invariant_failure("a pattern node's children lie after it in the pattern");
    }
    depth[i] += 1;
    internal_depth_ = std::max(internal_depth_, depth[i]);
    for (std::size_t c = internal->first_child; c < end; ++c) depth[c] = depth[i];
  }
}

bool is_single_root(const Node& node) {
  switch (node.child_count()) {
    case 1: return true;
    case 2: {
      const Node second = *node.child(1);
      return second.is_missing() || second.kind().empty();
    }
    default: return false;
  }
}

Pattern pattern_node_from_tree(const Node& top, char32_t sigil, std::optional<std::uint16_t> root_kind) {
  // Every node of the pattern is a distinct node of the subtree: room for them all from the
  // start spares a deep pattern the copies of a growing array, and the memory they take at once.
  std::vector<PatternNode> nodes;
  nodes.reserve(ts_node_descendant_count(top.raw()));
  nodes.resize(1);
  struct Pending {
    std::size_t slot;
    Node node;
  };
  std::vector<Pending> work{{0, top}};
  std::vector<Node> kept;
  // one cursor for every node's children: a cursor allocates as it is made
  TreeCursor children(top);
  const std::vector<std::uint32_t> var_run_ends = meta_var_run_ends(top.source(), sigil);
  while (!work.empty()) {
    const Pending item = work.back();
    work.pop_back();
    const Node& node = item.node;
    if (node.end_byte() <= var_run_ends[node.start_byte()]) {
      if (auto var = parse_meta_var(node.text(), sigil)) {
        nodes[item.slot].value = PatternNode::MetaVar{*std::move(var)};
        continue;
      }
    }
    if (node.child_count() == 0) {
      nodes[item.slot].value = PatternNode::Terminal{node.is_named(), node.kind_id(), std::string(node.text())};
      continue;
    }
    kept.clear();
    children.reset(node);
    for (bool more = children.goto_first_child(); more; more = children.goto_next_sibling()) {
      const Node child = children.current();
      if (!child.is_missing()) kept.push_back(child);
    }
    const auto first = static_cast<std::uint32_t>(nodes.size());
    nodes.resize(nodes.size() + kept.size());
    nodes[item.slot].value = PatternNode::Internal{node.kind_id(), first, static_cast<std::uint32_t>(kept.size())};
    for (std::size_t i = kept.size(); i > 0; --i) work.push_back({first + i - 1, kept[i - 1]});
  }
  return Pattern(std::move(nodes), root_kind);
}

std::expected<Pattern, PatternError> build_pattern_for_lang(norvel_language::SupportLang lang, std::string_view text,
                                                            std::optional<std::string_view> selector) {
  // Pattern text comes from rule documents, which hold valid UTF-8 only.
  const auto checked = platform::Utf8View::validate(text);
  if (!checked) platform::invariant_failure("invalid source text encoding");
  auto parsed = parse_text(*checked, norvel_language::ts_language_of(lang));
  if (!parsed) return std::unexpected(PatternError{PatternError::Parse{std::string(to_string(parsed.error()))}});
  const char32_t sigil = norvel_language::meta_var_char(lang);
  const Node root = parsed->root();

  std::optional<Node> chosen;
  std::optional<std::uint16_t> root_kind;
  if (!selector) {
    if (root.child_count() == 0) return std::unexpected(PatternError{PatternError::NoContent{std::string(text)}});
    if (!is_single_root(root)) return std::unexpected(PatternError{PatternError::MultipleNode{std::string(text)}});
    Node node = root;
    while (is_single_root(node)) node = *node.child(0);
    chosen = node;
  } else {
    const std::uint16_t kind = norvel_language::kind_id_of_name(lang, *selector);
    if (kind == 0) {
      return std::unexpected(PatternError{PatternError::InvalidKind{KindMatcherError{std::string(*selector)}}});
    }
    for (Node node : pre_order(root)) {
      if (node.kind_id() == kind) {
        chosen = node;
        break;
      }
    }
    if (!chosen) {
      return std::unexpected(
          PatternError{PatternError::NoSelectorInContext{std::string(text), std::string(*selector)}});
    }
    root_kind = kind;
  }

  Pattern pattern = pattern_node_from_tree(*chosen, sigil, root_kind);
  if (pattern.root().is_ellipsis()) {
    return std::unexpected(PatternError{PatternError::RootMultiMetaVar{std::string(text)}});
  }
  pattern.keep_parsed_leaves(std::make_shared<const ParsedLeaves>(parsed_leaves(*parsed)));
  return pattern;
}

std::expected<Pattern, PatternError> build_pattern_python(std::string_view text) {
  return build_pattern_for_lang(norvel_language::SupportLang::Python, text);
}

std::optional<std::uint16_t> pattern_candidate_kinds(const Pattern& pattern) {
  if (pattern.strictness() == Strictness::Template) return std::nullopt;
  const PatternNode& root = pattern.root();
  if (root.meta_var() != nullptr) return pattern.root_kind();
  if (const auto* leaf = root.terminal()) return leaf->kind_id;
  const std::uint16_t kind = root.internal()->kind_id;
  if (kind == norvel_language::kErrorKindId) return std::nullopt;
  return kind;
}

}  // namespace norvel_core
