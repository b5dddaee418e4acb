// The matcher of compiled rules. Recursion follows the rule tree (bounded when it is built) and,
// for a utility that reaches itself, the nodes it moves to, as deep as `kSuspendLevel` allows
// (match_recursion.hpp); every walk over the syntax tree follows the links that `TreeLinks`
// recorded, so parents, siblings and subtrees cost an array lookup each and nothing recurses
// over the source. A loop over candidates ends as soon as the links unwind, and no memo learns
// from a match that ended while they did: it may have failed, or succeeded through a `not`
// whose inner match failed only because of the unwinding.
#include "norvel-config/match_rule.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "norvel-config/parameterized_util.hpp"
#include "norvel-config/referent_rule.hpp"
#include "norvel-config/remembered_util.hpp"
#include "norvel-core/match_node.hpp"
#include "platform/overloaded.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Node;
using Found = std::optional<Node>;
using Site = TreeLinks::Site;
using Unwind = MatchRecursion::Unwind;
constexpr std::uint32_t kNone = TreeLinks::kNone;

bool unwinding(const TreeLinks& links) { return links.recursion.unwinding(); }

Found match_at(const NorvelRule& rule, const Site& site, EnvView& env, TreeLinks& links);

// The site's number in the recorded tree; a site made from a bare node is looked up.
std::uint32_t locate(const Site& site, TreeLinks& links) {
  return site.index != kNone ? site.index : links.index_of(site.node);
}

// Whether `rule` matches the site with nothing bound (stop rules, remembered searches).
bool matches_alone(const NorvelRule& rule, const Site& site, TreeLinks& links) {
  // one empty environment for every search, read-only (a view copies it before writing): not
  // one on the stack of each level of a search that recurses through a utility
  static const MetaVarEnv empty;
  EnvView view(empty);
  return match_at(rule, site, view, links).has_value();
}

bool depends_on_captures(const NorvelRule& rule);

// Whether what `rule` matches is the same with the captures of `env` as with none, so that
// where it matches can be remembered for the whole tree.
bool same_for_every_env(const NorvelRule& rule, const EnvView& env) {
  return env_is_empty(env.get()) || !depends_on_captures(rule);
}

// Whether the related rule of `rel` matches the node numbered `at` alone; a node of a kind the
// rule cannot match is passed over without trying it.
bool relation_matches_alone(const Relational& rel, std::uint32_t at, TreeLinks& links) {
  if (rel.kinds && !rel.kinds->contains(links.kind(at))) return false;
  return matches_alone(*rel.rule, links.site(at), links);
}

// The first node from `from` on along `step` (parent or sibling links, `from` included) that
// the related rule matches alone. The memo gives each node the answer from it on, so along a
// chain every node is tried once per tree however many searches pass it.
template <class Step>
std::uint32_t nearest_on_chain(const Relational& rel, std::uint32_t from, Step step, TreeLinks& links) {
  TreeLinks::Memo& memo = links.memo_for(rel.memo_id);
  std::uint32_t found = kNone;
  std::uint32_t at = from;
  for (; at != kNone; at = step(at)) {
    if (const auto known = memo.get(at)) {
      found = *known;
      break;
    }
    const bool matched = relation_matches_alone(rel, at, links);
    if (unwinding(links)) return kNone;
    if (matched) {
      found = at;
      break;
    }
  }
  for (std::uint32_t passed = from; passed != at; passed = step(passed)) memo.set(passed, found);
  if (at != kNone) memo.set(at, found);
  return found;
}

// The first node numbered `from .. to - 1` in pre-order that the related rule matches alone.
// The memo gives a node either its own number (it matches) or a later number before which
// nothing matches; searches share what earlier ones learnt, so nested subtrees are not walked
// again.
std::uint32_t first_in_range(const Relational& rel, std::uint32_t from, std::uint32_t to, TreeLinks& links) {
  TreeLinks::Memo& memo = links.memo_for(rel.memo_id);
  std::uint32_t at = from;
  while (at < to) {
    const auto known = memo.get(at);
    if (known && *known == at) break;
    if (known) {
      at = *known;
      continue;
    }
    const bool matched = relation_matches_alone(rel, at, links);
    if (unwinding(links)) return kNone;
    if (matched) {
      memo.set(at, at);
      break;
    }
    memo.set(at, at + 1);
    ++at;
  }
  // shortcut the nodes passed to where the search ended: nothing matches before it
  for (std::uint32_t passed = from; passed < at;) {
    const std::uint32_t next = *memo.get(passed);
    memo.set(passed, at);
    passed = next;
  }
  return at < to ? at : kNone;
}

// The match of `rule` on the node numbered `at` with the captures of `env`, none for `kNone`.
Found match_found(const NorvelRule& rule, std::uint32_t at, EnvView& env, TreeLinks& links) {
  if (at == kNone) return std::nullopt;
  return match_at(rule, links.site(at), env, links);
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

Found match_inside(const Relational& rel, const Site& site, EnvView& env, TreeLinks& links) {
  const std::uint32_t parent = links.parent(locate(site, links));
  if (rel.stop_by.mode == StopBy::Mode::Neighbor) {
    if (parent == kNone || (rel.field && !field_child_is(links.node(parent), *rel.field, site.node))) {
      return std::nullopt;
    }
    return match_at(*rel.rule, links.site(parent), env, links);
  }
  if (rel.stop_by.mode == StopBy::Mode::End && !rel.field && same_for_every_env(*rel.rule, env)) {
    const auto up = [&](std::uint32_t at) { return links.parent(at); };
    return match_found(*rel.rule, nearest_on_chain(rel, parent, up, links), env, links);
  }
  Node previous = site.node;
  for (std::uint32_t at = parent; at != kNone; at = links.parent(at)) {
    const Site ancestor = links.site(at);
    const bool stop_here = rel.stop_by.mode == StopBy::Mode::StopRule &&
                           matches_alone(*rel.stop_by.rule, ancestor, links);
    if (!rel.field || field_child_is(ancestor.node, *rel.field, previous)) {
      if (auto found = match_at(*rel.rule, ancestor, env, links)) return found;
    }
    if (stop_here || unwinding(links)) return std::nullopt;
    previous = ancestor.node;
  }
  return std::nullopt;
}

// The nodes numbered `from .. to - 1` in pre-order (a subtree, or the descendants of a node);
// with a stop rule, the descendants of a node that it matches are skipped.
Found search_range(const NorvelRule& rule, const NorvelRule* stop, std::uint32_t from, std::uint32_t to, EnvView& env,
                   TreeLinks& links) {
  for (std::uint32_t at = from; at < to;) {
    const Site current = links.site(at);
    if (auto found = match_at(rule, current, env, links)) return found;
    if (unwinding(links)) return std::nullopt;
    at = stop != nullptr && matches_alone(*stop, current, links) ? links.subtree_end(at) : at + 1;
  }
  return std::nullopt;
}

Found search_children(const NorvelRule& rule, std::uint32_t parent, EnvView& env, TreeLinks& links) {
  for (std::uint32_t child = links.first_child(parent); child != kNone; child = links.next_sibling(child)) {
    if (auto found = match_at(rule, links.site(child), env, links)) return found;
    if (unwinding(links)) return std::nullopt;
  }
  return std::nullopt;
}

Found match_has(const Relational& rel, const Site& site, EnvView& env, TreeLinks& links) {
  const std::uint32_t index = locate(site, links);
  const NorvelRule* stop = rel.stop_by.mode == StopBy::Mode::StopRule ? rel.stop_by.rule.get() : nullptr;
  if (!rel.field) {
    if (rel.stop_by.mode == StopBy::Mode::Neighbor) return search_children(*rel.rule, index, env, links);
    if (stop == nullptr && same_for_every_env(*rel.rule, env)) {
      return match_found(*rel.rule, first_in_range(rel, index + 1, links.subtree_end(index), links), env, links);
    }
    return search_range(*rel.rule, stop, index + 1, links.subtree_end(index), env, links);
  }
  const std::optional<Node> field_child = site.node.child_by_field_id(*rel.field);
  if (!field_child) return std::nullopt;
  std::uint32_t child = links.first_child(index);
  while (links.node(child) != *field_child) child = links.next_sibling(child);
  if (rel.stop_by.mode == StopBy::Mode::End && same_for_every_env(*rel.rule, env)) {
    return match_found(*rel.rule, first_in_range(rel, child, links.subtree_end(child), links), env, links);
  }
  const Site child_site = links.site(child);
  if (auto found = match_at(*rel.rule, child_site, env, links)) return found;
  switch (rel.stop_by.mode) {
    case StopBy::Mode::Neighbor: return std::nullopt;
    case StopBy::Mode::End: return search_range(*rel.rule, nullptr, child + 1, links.subtree_end(child), env, links);
    case StopBy::Mode::StopRule:
      if (matches_alone(*stop, child_site, links)) return std::nullopt;
      return search_children(*rel.rule, child, env, links);
  }
  return std::nullopt;
}

// `forward`: the following siblings (precedes), else the preceding ones (follows), nearest
// first. A node without a parent has no siblings.
Found match_siblings(const Relational& rel, const Site& site, bool forward, EnvView& env, TreeLinks& links) {
  const std::uint32_t index = locate(site, links);
  if (links.parent(index) == kNone) return std::nullopt;
  const auto step = [&](std::uint32_t at) { return forward ? links.next_sibling(at) : links.prev_sibling(at); };
  if (rel.stop_by.mode == StopBy::Mode::End && same_for_every_env(*rel.rule, env)) {
    return match_found(*rel.rule, nearest_on_chain(rel, step(index), step, links), env, links);
  }
  for (std::uint32_t at = step(index); at != kNone; at = step(at)) {
    const Site sibling = links.site(at);
    bool stop_here = false;
    if (rel.stop_by.mode == StopBy::Mode::StopRule) stop_here = matches_alone(*rel.stop_by.rule, sibling, links);
    if (auto found = match_at(*rel.rule, sibling, env, links)) return found;
    if (rel.stop_by.mode == StopBy::Mode::Neighbor || stop_here || unwinding(links)) return std::nullopt;
  }
  return std::nullopt;
}

Found match_matches(const NorvelRule::Matches& matches, const Site& site, EnvView& env, TreeLinks& links) {
  const Node& node = site.node;
  return std::visit(platform::Overloaded{
                        [&](const NorvelRule::Matches::Referent& r) { return match_referent(r, site, env, links); },
                        [&](const NorvelRule::Matches::Call& c) { return match_util_call(c, node, env, links); },
                        [&](const NorvelRule::Matches::ParamRef& p) { return match_param_ref(p, node, env, links); },
                    },
                    matches.form);
}

// Whether what `rule` matches can depend on the captures bound before it: only a pattern
// compares its meta-variables with bound ones. Stop rules match with an empty environment.
bool depends_on_captures(const NorvelRule& rule) {
  const auto sub = [](const std::unique_ptr<NorvelRule>& r) { return r && depends_on_captures(*r); };
  const auto any_of = [](const std::vector<NorvelRule>& rules) {
    return std::any_of(rules.begin(), rules.end(), [](const NorvelRule& r) { return depends_on_captures(r); });
  };
  return std::visit(platform::Overloaded{
                        [](const NorvelRule::Pattern& p) { return pattern_captures(p.pattern); },
                        [](const NorvelRule::Kind&) { return false; },
                        [](const NorvelRule::Regex&) { return false; },
                        [](const NorvelRule::Range&) { return false; },
                        [&](const NorvelRule::NthChild& n) { return sub(n.of_rule); },
                        [&](const NorvelRule::Inside& r) { return sub(r.relation.rule); },
                        [&](const NorvelRule::Has& r) { return sub(r.relation.rule); },
                        [&](const NorvelRule::Precedes& r) { return sub(r.relation.rule); },
                        [&](const NorvelRule::Follows& r) { return sub(r.relation.rule); },
                        [&](const NorvelRule::All& a) { return any_of(a.rules); },
                        [&](const NorvelRule::Any& a) { return any_of(a.rules); },
                        [&](const NorvelRule::Not& n) { return sub(n.rule); },
                        // a utility's rule is not at hand here, so it may compare with bound ones
                        [](const NorvelRule::Matches&) { return true; },
                    },
                    rule.value);
}


// For every one of the `children` of `parent`, by its place among them, at `positions[start + place]`:
// its 1-based place in the list of what `ofRule` yields on the named children (reversed for
// `reverse`), or 0 when it is not in that list. A yielded node that is not a child of `parent`
// can equal no candidate there. `positions` is indexed afresh at each write, since `ofRule`
// may append places of its own to it (the same memo reached again through a utility rule).
void count_positions(const NorvelRule::NthChild& rule, std::uint32_t parent, std::uint32_t children, const EnvView& env,
                     TreeLinks& links, std::vector<std::uint32_t>& positions, std::uint32_t start) {
  std::uint32_t listed = 0;
  for (std::uint32_t child = links.first_child(parent); child != kNone; child = links.next_sibling(child)) {
    if (links.named_position(child) == kNone) continue;
    if (rule.of_rule_kinds && !rule.of_rule_kinds->contains(links.kind(child))) continue;
    EnvView trial = env.borrow();
    const Site sibling = links.site(child);
    const Found yielded = match_at(*rule.of_rule, sibling, trial, links);
    if (unwinding(links)) return;
    if (!yielded) continue;
    ++listed;
    std::uint32_t at = *yielded == sibling.node ? child : links.index_of(*yielded);
    if (at == kNone || links.parent(at) != parent) continue;
    std::uint32_t& slot = positions[start + links.position(at)];
    // reversed, the first occurrence is the last one of the forward list
    if (slot == 0 || rule.reverse) slot = listed;
  }
  if (!rule.reverse) return;
  for (std::uint32_t place = start; place < start + children; ++place) {
    if (positions[place] != 0) positions[place] = listed - positions[place] + 1;
  }
}

// The place of `index` among what `ofRule` yields on its siblings; 0 when it is not there.
// With nothing bound that `ofRule` could compare with, the places of all children of a parent
// are counted once and kept for the other children.
std::uint32_t of_rule_position(const NorvelRule::NthChild& rule, std::uint32_t index, std::uint32_t parent,
                               const EnvView& env, TreeLinks& links) {
  if (!same_for_every_env(*rule.of_rule, env)) {
    const std::uint32_t children = links.node(parent).child_count();
    std::vector<std::uint32_t> positions(children, 0);
    count_positions(rule, parent, children, env, links, positions, 0);
    return positions[links.position(index)];
  }
  TreeLinks::Memo& memo = links.memo_for(rule.memo_id);
  if (const auto start = memo.get(parent)) return memo.values[*start + links.position(index)];
  // the room is taken before counting, which may append places of other parents after it
  const std::uint32_t children = links.node(parent).child_count();
  const auto start = static_cast<std::uint32_t>(memo.values.size());
  memo.values.resize(start + children, 0);
  count_positions(rule, parent, children, env, links, memo.values, start);
  if (unwinding(links)) {
    memo.values.resize(start);
    return 0;
  }
  memo.set(parent, start);
  return memo.values[start + links.position(index)];
}

Found match_nth(const NorvelRule::NthChild& rule, const Site& site, EnvView& env, TreeLinks& links) {
  const std::uint32_t index = locate(site, links);
  const std::uint32_t parent = links.parent(index);
  if (parent == kNone) return std::nullopt;
  if (!rule.of_rule) {
    const std::uint32_t named = links.named_position(index);
    if (named == kNone) return std::nullopt;
    const std::int64_t position = rule.reverse ? std::int64_t{links.named_child_count(parent)} - named : named + 1;
    return formula_accepts(rule.formula, position) ? Found(site.node) : std::nullopt;
  }
  const std::uint32_t position = of_rule_position(rule, index, parent, env, links);
  if (position == 0 || !formula_accepts(rule.formula, position)) return std::nullopt;
  // once more on the node itself, so that its captures stay; only on success, since a failed
  // match must leave the environment as it was
  (void)match_at(*rule.of_rule, site, env, links);
  return site.node;
}

bool kinds_admit(const std::optional<KindSet>& kinds, std::uint16_t kind) { return !kinds || kinds->contains(kind); }

// One level of a match's recursion, for as long as it lives.
class DepthLevel {
 public:
  explicit DepthLevel(MatchRecursion& recursion) : recursion_(recursion) { ++recursion_.level; }
  DepthLevel(const DepthLevel&) = delete;
  DepthLevel& operator=(const DepthLevel&) = delete;
  ~DepthLevel() { --recursion_.level; }
  // Past the bound, or while the links unwind: then the match in progress ends at once, every
  // search still open failing in one step, however wide it branches.
  bool ends_here() {
    if (recursion_.level > kMaxMatchDepth) recursion_.stop(MatchStop::TooDeep);
    return recursion_.unwinding();
  }

 private:
  MatchRecursion& recursion_;
};

Found match_at(const NorvelRule& rule, const Site& site, EnvView& env, TreeLinks& links) {
  DepthLevel level(links.recursion);
  if (level.ends_here()) return std::nullopt;
  const Node& node = site.node;
  return std::visit(
      platform::Overloaded{
          [&](const NorvelRule::Pattern& p) { return norvel_core::match_pattern(p.pattern, node, site.kind, env); },
          [&](const NorvelRule::Kind& k) -> Found { return site.kind == k.id ? Found(node) : std::nullopt; },
          [&](const NorvelRule::Regex& r) -> Found {
            return r.regex.is_match(site.text()) ? Found(node) : std::nullopt;
          },
          [&](const NorvelRule::NthChild& n) { return match_nth(n, site, env, links); },
          [&](const NorvelRule::Range& r) -> Found { return match_range(r, node) ? Found(node) : std::nullopt; },
          [&](const NorvelRule::Inside& r) { return match_inside(r.relation, site, env, links); },
          [&](const NorvelRule::Has& r) { return match_has(r.relation, site, env, links); },
          [&](const NorvelRule::Precedes& r) { return match_siblings(r.relation, site, true, env, links); },
          [&](const NorvelRule::Follows& r) { return match_siblings(r.relation, site, false, env, links); },
          [&](const NorvelRule::All& all) -> Found {
            if (!kinds_admit(all.kinds, site.kind)) return std::nullopt;
            EnvView view = env.borrow();
            for (const NorvelRule& sub : all.rules) {
              if (!match_at(sub, site, view, links)) return std::nullopt;
            }
            env.commit(std::move(view));
            return node;
          },
          [&](const NorvelRule::Any& any) -> Found {
            if (!kinds_admit(any.kinds, site.kind)) return std::nullopt;
            for (const NorvelRule& sub : any.rules) {
              EnvView view = env.borrow();
              if (match_at(sub, site, view, links)) {
                env.commit(std::move(view));
                return node;
              }
            }
            return std::nullopt;
          },
          [&](const NorvelRule::Not& n) -> Found {
            EnvView view = env.borrow();
            if (match_at(*n.rule, site, view, links)) return std::nullopt;
            return node;
          },
          [&](const NorvelRule::Matches& m) { return match_matches(m, site, env, links); },
      },
      rule.value);
}

Site bare(const Node& node) { return bare_site(node); }

// The calling thread's links, lent to a match that brought none; a match that starts while
// they are lent (a match inside a match) gets links of its own.
class ThreadLinks {
 public:
  ThreadLinks() {
    thread_local Lendable per_thread;
    lent_ = per_thread.taken ? &own_ : &per_thread;
    lent_->taken = true;
    // a match stopped under an earlier lease, whose reason nobody took, must not show in this one
    lent_->links.recursion.restart();
  }
  ThreadLinks(const ThreadLinks&) = delete;
  ThreadLinks& operator=(const ThreadLinks&) = delete;
  ~ThreadLinks() { lent_->taken = false; }
  TreeLinks& links() { return lent_->links; }

 private:
  struct Lendable {
    TreeLinks links;
    bool taken = false;
  };
  Lendable own_;
  Lendable* lent_;
};

// A match started on the links. Unless it is part of a driven match already, it is driven: on a
// view of its own, started over once the outcomes it asked for are remembered, and given up when
// it stops (the reason stays on the links). Its captures reach `env` only when it ends matching.
template <class Attempt>
Found drive(TreeLinks& links, EnvView& env, Attempt attempt) {
  MatchRecursion& recursion = links.recursion;
  if (recursion.active) return attempt(env);
  recursion.active = true;
  // however the match ends, the next one on the links starts afresh
  struct Finish {
    explicit Finish(MatchRecursion& state) : recursion(state) {}
    Finish(const Finish&) = delete;
    Finish& operator=(const Finish&) = delete;
    ~Finish() { recursion.finish(); }
    MatchRecursion& recursion;
  } finish(recursion);
  for (;;) {
    EnvView view = env.borrow();
    Found found = attempt(view);
    if (!recursion.unwinding()) {
      if (found) env.commit(std::move(view));
      return found;
    }
    if (recursion.unwind == Unwind::Suspend && work_off_goals(links)) continue;
    recursion.stopped = recursion.reason;
    return std::nullopt;
  }
}

Found drive_at(const NorvelRule& rule, const Site& site, EnvView& env, TreeLinks& links) {
  return drive(links, env, [&](EnvView& view) { return match_at(rule, site, view, links); });
}

}  // namespace

std::optional<MatchStop> take_match_stop(TreeLinks& links) { return std::exchange(links.recursion.stopped, {}); }

std::optional<Node> match_nth_child(const NorvelRule::NthChild& rule, const Node& node, EnvView& env,
                                    TreeLinks& links) {
  return drive(links, env, [&](EnvView& view) { return match_nth(rule, bare(node), view, links); });
}

std::optional<Node> match_rule(const NorvelRule& rule, const Node& node, EnvView& env, TreeLinks& links) {
  return drive_at(rule, bare(node), env, links);
}

std::optional<Node> match_rule(const NorvelRule& rule, const TreeLinks::Site& site, EnvView& env, TreeLinks& links) {
  return drive_at(rule, site, env, links);
}

std::optional<Node> match_rule(const NorvelRule& rule, const Node& node, EnvView& env) {
  ThreadLinks lease;
  return drive_at(rule, bare(node), env, lease.links());
}

std::optional<norvel_core::NodeMatch> match_rule_fresh(const NorvelRule& rule, const Node& node, TreeLinks& links) {
  EnvView view = EnvView::owning(MetaVarEnv{});
  auto found = drive_at(rule, bare(node), view, links);
  if (!found) return std::nullopt;
  return norvel_core::NodeMatch{*found, std::move(view).into_owned()};
}

}  // namespace norvel_config
