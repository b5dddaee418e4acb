// Fixers: how a matched node is replaced. A replacement template, optional expansions that
// widen the replaced range to a neighbouring sibling on either side, and an optional title.
// The `fix` of a document and of each rewriter is built here, and a rule's message is turned
// into a fixer the same way. Built on the loading thread; immutable afterwards.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/rule_errors.hpp"
#include "norvel-config/serializable_rule.hpp"
#include "norvel-config/transform_build.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"
#include "norvel-core/template.hpp"

namespace norvel_config {

// One fix object as read.
struct SerializableFixConfig {
  std::string template_text;
  std::optional<Relation> expand_end;
  std::optional<Relation> expand_start;
  std::optional<std::string> title;
};

// The value of `fix`: a template, one fix object, or a list of them (each with a title).
using SerializableFixer = std::variant<std::string, SerializableFixConfig, std::vector<SerializableFixConfig>>;

// A compiled `expandStart` or `expandEnd`: the sibling it takes must match `rule`; `stop_by`
// says how far the siblings are looked at. A relation's `field` has no effect here.
struct Expansion {
  NorvelRule rule;
  StopBy stop_by;
};

struct Fixer {
  std::optional<Expansion> expand_start;
  std::optional<Expansion> expand_end;
  norvel_core::FixTemplate template_;
  std::optional<std::string> title;
};

struct FixerError {
  struct WrongExpansion {
    RuleSerializeError error;
  };
  struct InvalidRewriter {};
  struct MissingTitle {};
  std::variant<WrongExpansion, InvalidRewriter, MissingTitle> value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

// A fixer of the template alone. The keys of `transform` are the names of transformed
// variables for the template parser. Never fails.
Fixer fixer_from_template(std::string_view text, const TransformMap* transform);

// A template gives one fixer, a fix object one, a list one per entry, in order.
std::expected<std::vector<Fixer>, FixerError> build_fixers(const SerializableFixer& fix, const DeserializeEnv& env,
                                                           const TransformMap* transform);
std::expected<Fixer, FixerError> build_fixer(const SerializableFixConfig& config, const DeserializeEnv& env,
                                             const TransformMap* transform);
std::expected<std::optional<Expansion>, RuleSerializeError> build_expansion(const std::optional<Relation>& relation,
                                                                            const DeserializeEnv& env);

// The byte range that the fixer replaces for `match`: the matched node's, widened by the
// expansions to the start of the previous sibling and the end of the next one that they take.
// An expansion rule sees the match's captures; what it adds is dropped.
std::pair<std::size_t, std::size_t> fixer_range(const Fixer& fixer, const norvel_core::NodeMatch& match,
                                                TreeLinks& links);

}  // namespace norvel_config
