// The matcher of compiled rules. Recursion follows the rule tree (bounded when it is built);
// every walk over the syntax tree is a loop.
#include "norvel-config/match_rule.hpp"

#include <algorithm>
#include <vector>

#include "norvel-core/match_node.hpp"
#include "norvel-core/node_iteration.hpp"
#include "platform/overloaded.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Node;
using Found = std::optional<Node>;

bool stop_matches(const NorvelRule& stop, const Node& node, TreeLinks& links) {
  const MetaVarEnv empty;
  EnvView view(empty);
  return match_rule(stop, node, view, links).has_value();
}

// Characters between the start of the line holding `byte` and `byte`, `column_bytes` before it.
std::size_t column_chars(std::string_view source, std::size_t byte, std::size_t column_bytes) {
  return platform::count_characters(source.substr(byte - column_bytes, column_bytes));
}

bool match_range(const NorvelRule::Range& range, const Node& node) {
  const auto start = node.start_point();
  const auto end = node.end_point();
  if (start.row != range.start_line || end.row != range.end_line) return false;
  if (range.start_column && column_chars(node.source(), node.start_byte(), start.column) != *range.start_column) {
    return false;
  }
  if (range.end_column && column_chars(node.source(), node.end_byte(), end.column) != *range.end_column) return false;
  return true;
}

bool field_child_is(const Node& parent, std::uint16_t field, const Node& child) {
  auto found = parent.child_by_field_id(field);
  return found && *found == child;
}

Found match_inside(const Relational& rel, const Node& node, EnvView& env, TreeLinks& links) {
  if (rel.stop_by.mode == StopBy::Mode::Neighbor) {
    const std::optional<Node> parent = links.parent(node);
    if (!parent || (rel.field && !field_child_is(*parent, *rel.field, node))) return std::nullopt;
    return match_rule(*rel.rule, *parent, env, links);
  }
  Node previous = node;
  for (const Node& ancestor : links.ancestors(node)) {
    const bool stop_here =
        rel.stop_by.mode == StopBy::Mode::StopRule && stop_matches(*rel.stop_by.rule, ancestor, links);
    if (!rel.field || field_child_is(ancestor, *rel.field, previous)) {
      if (auto found = match_rule(*rel.rule, ancestor, env, links)) return found;
    }
    if (stop_here) return std::nullopt;
    previous = ancestor;
  }
  return std::nullopt;
}

// Pre-order over the descendants of `top` (not `top` itself); with a stop rule, the
// descendants of a node that it matches are skipped.
Found search_below(const NorvelRule& rule, const NorvelRule* stop, const Node& top, EnvView& env, TreeLinks& links) {
  norvel_core::TreeCursor cursor(top);
  if (!cursor.goto_first_child()) return std::nullopt;
  std::size_t depth = 1;
  while (true) {
    const Node current = cursor.current();
    if (auto found = match_rule(rule, current, env, links)) return found;
    const bool descend = stop == nullptr || !stop_matches(*stop, current, links);
    if (descend && cursor.goto_first_child()) {
      ++depth;
      continue;
    }
    while (!cursor.goto_next_sibling()) {
      if (!cursor.goto_parent() || --depth == 0) return std::nullopt;
    }
  }
}

Found match_has(const Relational& rel, const Node& node, EnvView& env, TreeLinks& links) {
  const NorvelRule* stop = rel.stop_by.mode == StopBy::Mode::StopRule ? rel.stop_by.rule.get() : nullptr;
  if (!rel.field) {
    if (rel.stop_by.mode == StopBy::Mode::Neighbor) {
      for (const Node child : norvel_core::node_children(node)) {
        if (auto found = match_rule(*rel.rule, child, env, links)) return found;
      }
      return std::nullopt;
    }
    return search_below(*rel.rule, stop, node, env, links);
  }
  const std::optional<Node> child = node.child_by_field_id(*rel.field);
  if (!child) return std::nullopt;
  if (auto found = match_rule(*rel.rule, *child, env, links)) return found;
  switch (rel.stop_by.mode) {
    case StopBy::Mode::Neighbor: return std::nullopt;
    case StopBy::Mode::End: return search_below(*rel.rule, nullptr, *child, env, links);
    case StopBy::Mode::StopRule:
      if (stop_matches(*stop, *child, links)) return std::nullopt;
      for (const Node grandchild : norvel_core::node_children(*child)) {
        if (auto found = match_rule(*rel.rule, grandchild, env, links)) return found;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// `forward`: the following siblings (precedes), else the preceding ones (follows), nearest
// first. A node without a parent has no siblings.
Found match_siblings(const Relational& rel, const Node& node, bool forward, EnvView& env, TreeLinks& links) {
  const auto family = links.family(node);
  if (!family) return std::nullopt;
  const auto& siblings = family->children;
  const std::ptrdiff_t step = forward ? 1 : -1;
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(family->index) + step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(siblings.size()); i += step) {
    const Node& sibling = siblings[static_cast<std::size_t>(i)];
    bool stop_here = false;
    if (rel.stop_by.mode == StopBy::Mode::StopRule) stop_here = stop_matches(*rel.stop_by.rule, sibling, links);
    if (auto found = match_rule(*rel.rule, sibling, env, links)) return found;
    if (rel.stop_by.mode == StopBy::Mode::Neighbor || stop_here) return std::nullopt;
  }
  return std::nullopt;
}

bool kinds_admit(const std::optional<KindSet>& kinds, const Node& node) {
  return !kinds || kinds->contains(node.kind_id());
}

}  // namespace

std::optional<Node> match_nth_child(const NorvelRule::NthChild& rule, const Node& node, EnvView& env, TreeLinks& links) {
  const auto family = links.family(node);
  if (!family) return std::nullopt;
  std::int64_t position = 0;
  if (!rule.of_rule) {
    if (!family->named_index) return std::nullopt;
    position = rule.reverse ? static_cast<std::int64_t>(family->named_count - *family->named_index)
                            : static_cast<std::int64_t>(*family->named_index + 1);
  } else {
    std::vector<Node> counted;
    counted.reserve(4);
    for (const Node& child : links.named_children(family->parent)) {
      EnvView trial = env.borrow();
      if (auto yielded = match_rule(*rule.of_rule, child, trial, links)) counted.push_back(*yielded);
    }
    if (rule.reverse) std::reverse(counted.begin(), counted.end());
    const auto found = std::find(counted.begin(), counted.end(), node);
    if (found == counted.end()) return std::nullopt;
    position = (found - counted.begin()) + 1;
    if (!formula_accepts(rule.formula, position)) return std::nullopt;
    // once more on the node itself, so that its captures stay; only on success, since a
    // failed match must leave the environment as it was
    (void)match_rule(*rule.of_rule, node, env, links);
    return node;
  }
  if (!formula_accepts(rule.formula, position)) return std::nullopt;
  return node;
}

std::optional<Node> match_rule(const NorvelRule& rule, const Node& node, EnvView& env, TreeLinks& links) {
  return std::visit(
      platform::Overloaded{
          [&](const NorvelRule::Pattern& p) { return norvel_core::match_pattern(p.pattern, node, env); },
          [&](const NorvelRule::Kind& k) -> Found { return node.kind_id() == k.id ? Found(node) : std::nullopt; },
          [&](const NorvelRule::Regex& r) -> Found { return r.regex.is_match(node.text()) ? Found(node) : std::nullopt; },
          [&](const NorvelRule::NthChild& n) { return match_nth_child(n, node, env, links); },
          [&](const NorvelRule::Range& r) -> Found { return match_range(r, node) ? Found(node) : std::nullopt; },
          [&](const NorvelRule::Inside& r) { return match_inside(r.relation, node, env, links); },
          [&](const NorvelRule::Has& r) { return match_has(r.relation, node, env, links); },
          [&](const NorvelRule::Precedes& r) { return match_siblings(r.relation, node, true, env, links); },
          [&](const NorvelRule::Follows& r) { return match_siblings(r.relation, node, false, env, links); },
          [&](const NorvelRule::All& all) -> Found {
            if (!kinds_admit(all.kinds, node)) return std::nullopt;
            EnvView view = env.borrow();
            for (const NorvelRule& sub : all.rules) {
              if (!match_rule(sub, node, view, links)) return std::nullopt;
            }
            env.commit(std::move(view));
            return node;
          },
          [&](const NorvelRule::Any& any) -> Found {
            if (!kinds_admit(any.kinds, node)) return std::nullopt;
            for (const NorvelRule& sub : any.rules) {
              EnvView view = env.borrow();
              if (match_rule(sub, node, view, links)) {
                env.commit(std::move(view));
                return node;
              }
            }
            return std::nullopt;
          },
          [&](const NorvelRule::Not& n) -> Found {
            EnvView view = env.borrow();
            if (match_rule(*n.rule, node, view, links)) return std::nullopt;
            return node;
          },
      },
      rule.value);
}

std::optional<Node> match_rule(const NorvelRule& rule, const Node& node, EnvView& env) {
  TreeLinks links;
  return match_rule(rule, node, env, links);
}

std::optional<norvel_core::NodeMatch> match_rule_fresh(const NorvelRule& rule, const Node& node, TreeLinks& links) {
  EnvView view = EnvView::owning(MetaVarEnv{});
  auto found = match_rule(rule, node, view, links);
  if (!found) return std::nullopt;
  return norvel_core::NodeMatch{*found, std::move(view).into_owned()};
}

}  // namespace norvel_config
