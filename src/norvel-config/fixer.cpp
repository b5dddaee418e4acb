// Building fixers and widening their ranges.
#include "norvel-config/fixer.hpp"

#include <fmt/format.h>

#include "norvel-config/match_rule.hpp"
#include "platform/overloaded.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::Node;

// Only the keys are taken, in the map's own iteration order. A null map gives an empty list, so
// the template is then parsed without any transformed names.
std::vector<std::string> transformed_names(const TransformMap* transform) {
  std::vector<std::string> names;
  if (transform == nullptr) return names;
  names.reserve(transform->size());
  for (const auto& entry : *transform) names.push_back(entry.first);
  return names;
}

// The sibling of `node` that the expansion takes, nearest first; `forward` for the following
// siblings.
std::optional<Node> expansion_sibling(const Expansion& expansion, const Node& node, bool forward,
                                      const norvel_core::MetaVarEnv& env, TreeLinks& links) {
  constexpr std::uint32_t kNone = TreeLinks::kNone;
  const std::uint32_t index = links.index_of(node);
  // A node that the links do not know, or one without a parent, has no siblings to offer, so the
  // range stays as it is on that side.
  if (index == kNone || links.parent(index) == kNone) return std::nullopt;
  const auto step = [&](std::uint32_t at) { return forward ? links.next_sibling(at) : links.prev_sibling(at); };
  // The walk starts beside the node, never at the node itself. With the siblings `x` and then `,`
  // and a rule that matches `,`, mode End passes over `x` and takes `,`, while Neighbor gives up
  // after `x`.
  for (std::uint32_t at = step(index); at != kNone; at = step(at)) {
    const Node sibling = links.node(at);
    // The stop rule is not given the match's captures, and its result is acted on only after the
    // expansion rule has had its turn. The stopping sibling can therefore still be taken; it ends
    // the walk only when it does not match.
    const bool stop = expansion.stop_by.mode == StopBy::Mode::StopRule &&
                      match_rule_fresh(*expansion.stop_by.rule, sibling, links).has_value();
    // A new view for each sibling starts from the match's captures, so what a failed attempt bound
    // does not influence the next sibling.
    EnvView trial(env);
    if (match_rule(expansion.rule, sibling, trial, links)) return sibling;
    if (stop || expansion.stop_by.mode == StopBy::Mode::Neighbor) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string FixerError::display() const {
  return std::visit(platform::Overloaded{
                        [](const WrongExpansion&) { return std::string("Fixer expansion contains invalid rule."); },
                        [](const InvalidRewriter&) { return std::string("Rewriter must have exactly one fixer."); },
                        [](const MissingTitle&) { return std::string("Fixer in list must have title."); },
                    },
                    value);
}

std::string FixerError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const WrongExpansion& e) { return fmt::format("WrongExpansion({})", e.error.debug()); },
                        [](const InvalidRewriter&) { return std::string("InvalidRewriter"); },
                        [](const MissingTitle&) { return std::string("MissingTitle"); },
                    },
                    value);
}

std::optional<platform::ChainedError> FixerError::cause() const {
  if (const auto* wrong = std::get_if<WrongExpansion>(&value)) return platform::chain(wrong->error);
  return std::nullopt;
}

Fixer fixer_from_template(std::string_view text, const TransformMap* transform) {
  // The braces fill the members in declaration order: start, end, template, title. `build_fixer`
  // sets the three left empty here afterwards.
  return Fixer{std::nullopt, std::nullopt, norvel_core::parse_fix_template(text, U'$', transformed_names(transform)),
               std::nullopt};
}

// An empty optional inside a successful result means that no expansion was asked for, so callers
// test for an error first and then move the optional out as it is. `stop_by` is compiled before
// the rule, so its error is the one reported when both are bad.
std::expected<std::optional<Expansion>, RuleSerializeError> build_expansion(const std::optional<Relation>& relation,
                                                                            const DeserializeEnv& env) {
  if (!relation) return std::nullopt;
  auto stop = build_stop_by(relation->stop_by, env);
  if (!stop) return std::unexpected(std::move(stop.error()));
  auto rule = build_rule(relation->rule, env);
  if (!rule) return std::unexpected(std::move(rule.error()));
  return Expansion{std::move(*rule), std::move(*stop)};
}

std::expected<Fixer, FixerError> build_fixer(const SerializableFixConfig& config, const DeserializeEnv& env,
                                             const TransformMap* transform) {
  auto start = build_expansion(config.expand_start, env);
  // Both sides use the same error variant, so the kind of error does not tell which one failed.
  // The start is compiled first, and its error hides one in the end.
  if (!start) return std::unexpected(FixerError{FixerError::WrongExpansion{std::move(start.error())}});
  auto end = build_expansion(config.expand_end, env);
  if (!end) return std::unexpected(FixerError{FixerError::WrongExpansion{std::move(end.error())}});
  Fixer fixer = fixer_from_template(config.template_text, transform);
  fixer.expand_start = std::move(*start);
  fixer.expand_end = std::move(*end);
  fixer.title = config.title;
  return fixer;
}

std::expected<std::vector<Fixer>, FixerError> build_fixers(const SerializableFixer& fix, const DeserializeEnv& env,
                                                           const TransformMap* transform) {
  std::vector<Fixer> fixers;
  if (const auto* text = std::get_if<std::string>(&fix)) {
    fixers.push_back(fixer_from_template(*text, transform));
    return fixers;
  }
  if (const auto* config = std::get_if<SerializableFixConfig>(&fix)) {
    auto one = build_fixer(*config, env, transform);
    if (!one) return std::unexpected(std::move(one.error()));
    fixers.push_back(std::move(*one));
    return fixers;
  }
  for (const SerializableFixConfig& entry : std::get<std::vector<SerializableFixConfig>>(fix)) {
    // The title is checked before the entry is compiled, so a missing title is reported ahead of a
    // bad expansion in the same entry. A single fix object skips this check. The first bad entry
    // fails the whole list, and an empty list succeeds with no fixers.
    if (!entry.title) return std::unexpected(FixerError{FixerError::MissingTitle{}});
    auto one = build_fixer(entry, env, transform);
    if (!one) return std::unexpected(std::move(one.error()));
    fixers.push_back(std::move(*one));
  }
  return fixers;
}

// Both searches begin at the matched node with the match's own captures, so neither expansion sees
// what the other one bound. A match at 10..15 whose end expansion takes a sibling at 15..16 gives
// {10, 16}.
std::pair<std::size_t, std::size_t> fixer_range(const Fixer& fixer, const norvel_core::NodeMatch& match,
                                                TreeLinks& links) {
  std::size_t start = match.node.start_byte();
  std::size_t end = match.node.end_byte();
  if (fixer.expand_start) {
    if (auto sibling = expansion_sibling(*fixer.expand_start, match.node, false, match.env, links)) {
      // The range covers everything from the sibling to the node, including siblings that were
      // walked past: taking 2..3 for a node at 8..9 gives 2..9, even with another sibling at 4..5.
      start = sibling->start_byte();
    }
  }
  if (fixer.expand_end) {
    if (auto sibling = expansion_sibling(*fixer.expand_end, match.node, true, match.env, links)) {
      end = sibling->end_byte();
    }
  }
  return {start, end};
}

}  // namespace norvel_config
