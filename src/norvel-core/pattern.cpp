// Pattern compilation: parse the text, pick the node the pattern stands for, convert it.
#include "norvel-core/pattern.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "norvel-core/node_iteration.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "norvel-language/parsers.hpp"
#include "platform/invariant.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_core {

static_assert(sizeof(PatternNode) == 32);

Pattern::Pattern(std::vector<PatternNode> nodes, std::optional<std::uint16_t> root_kind,
                 std::shared_ptr<const std::string> text)
    : nodes_(std::move(nodes)), text_(std::move(text)), root_kind_(root_kind) {
  if (nodes_.empty()) platform::invariant_failure("a pattern has at least its root node");
  // Children always lie after their parent, so one forward pass gives every node's depth.
  std::vector<std::uint32_t> depth(nodes_.size(), 0);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (auto* boxed = std::get_if<platform::Box<PatternNode::MetaVar>>(&nodes_[i].value)) {
      PatternNode::MetaVar& var = **boxed;
      if (auto name = var.variable.captured_name()) var.id = intern_var(*name);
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

namespace {

// Builds the pattern of one node of a parse from the walk that records the parse's leaves, so that
// the tree is walked once for both. The walk shows every node of the parse; the builder takes
// those of the top node's subtree and leaves out missing nodes and what lies under a
// meta-variable.
class PatternBuilder final : public ParseWalkVisitor {
 public:
  PatternBuilder(const Node& top, char32_t sigil)
      : top_(top),
        sigil_(sigil),
        source_(top.source()),
        top_start_(top.start_byte()),
        // the terminals borrow their texts from the pattern's copy of the top node's text
        text_(std::make_shared<const std::string>(top.text())),
        var_run_ends_(meta_var_run_ends(source_, sigil)) {
    // Every node of the pattern is a distinct node of the subtree: room for them all from the
    // start spares a deep pattern the copies of a growing array, and the memory they take at once.
    nodes_.reserve(ts_node_descendant_count(top.raw()));
  }

  void visit(TSNode raw, std::uint32_t depth) override {
    if (finished_) return;
    if (!started_) {
      if (!ts_node_eq(raw, top_.raw())) return;
      started_ = true;
      top_depth_ = depth;
      nodes_.resize(1);
      enter(top_, 0, depth);
      return;
    }
    if (depth <= top_depth_) {
      finished_ = true;
      return;
    }
    if (depth > skipped_below_) return;
    skipped_below_ = kNothingSkipped;
    const Node node(top_.root_data(), raw);
    if (node.is_missing()) {
      skipped_below_ = depth;
      return;
    }
    const std::uint32_t level = depth - top_depth_;
    next_slot_.resize(level);
    enter(node, next_slot_.back()++, depth);
  }

  // The pattern, once the walk is over.
  Pattern finish(std::optional<std::uint16_t> root_kind) && {
    if (!started_) platform::invariant_failure("a pattern's top node is a node of the walked parse");
    return Pattern(std::move(nodes_), root_kind, std::move(text_));
  }

 private:
  static constexpr std::uint32_t kNothingSkipped = UINT32_MAX;

  // Converts `node` into `nodes_[slot]`; an internal node gets its block of children at the end
  // of the array, and its children the slots of that block as the walk reaches them.
  void enter(const Node& node, std::uint32_t slot, std::uint32_t depth) {
    const std::uint32_t start = node.start_byte();
    const std::uint32_t end = node.end_byte();
    if (end <= var_run_ends_[start]) {
      if (auto var = parse_meta_var(source_.substr(start, end - start), sigil_)) {
        nodes_[slot].value = PatternNode::MetaVar{*std::move(var)};
        skipped_below_ = depth;
        return;
      }
    }
    const std::uint32_t count = node.child_count();
    if (count == 0) {
      nodes_[slot].value = PatternNode::Terminal{node.is_named(), node.kind_id(),
                                                 std::string_view(*text_).substr(start - top_start_, end - start)};
      return;
    }
    // only a node with an error below it can have a missing child, which the pattern leaves out
    const std::uint32_t kept = node.has_error() ? count - missing_children(node) : count;
    const auto first = static_cast<std::uint32_t>(nodes_.size());
    nodes_.resize(nodes_.size() + kept);
    nodes_[slot].value = PatternNode::Internal{node.kind_id(), first, kept};
    next_slot_.push_back(first);
  }

  std::uint32_t missing_children(const Node& node) {
    if (!counter_) {
      counter_.emplace(node);
    } else {
      counter_->reset(node);
    }
    std::uint32_t missing = 0;
    for (bool more = counter_->goto_first_child(); more; more = counter_->goto_next_sibling()) {
      if (counter_->current().is_missing()) ++missing;
    }
    return missing;
  }

  const Node top_;
  const char32_t sigil_;
  const std::string_view source_;
  const std::uint32_t top_start_;
  std::shared_ptr<const std::string> text_;
  const std::vector<std::uint32_t> var_run_ends_;
  std::vector<PatternNode> nodes_;
  // For the top node and each of its descendants on the way to the walk's node (an internal
  // node's own entry pushed as it is entered): the next free slot of its block of children.
  std::vector<std::uint32_t> next_slot_;
  std::optional<TreeCursor> counter_;  // steps over children to count the missing ones
  bool started_ = false;
  bool finished_ = false;
  std::uint32_t top_depth_ = 0;
  std::uint32_t skipped_below_ = kNothingSkipped;  // the depth of a node whose descendants are left out
};

}  // namespace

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

  PatternBuilder builder(*chosen, sigil);
  auto leaves = std::make_shared<const ParsedLeaves>(parsed_leaves(*parsed, builder));
  Pattern pattern = std::move(builder).finish(root_kind);
  if (pattern.root().is_ellipsis()) {
    return std::unexpected(PatternError{PatternError::RootMultiMetaVar{std::string(text)}});
  }
  pattern.keep_parsed_leaves(std::move(leaves));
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
