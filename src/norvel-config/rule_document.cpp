// The compilation of a rule document, step by step, and the sentences of its errors.
#include "norvel-config/rule_document.hpp"

#include <fmt/format.h>

#include <utility>

#include "norvel-config/rewriter.hpp"
#include "norvel-config/rule_config_reader.hpp"
#include "platform/debug_text.hpp"
#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"

namespace norvel_config {
namespace {

using Failure = std::unexpected<NorvelRuleConfigError>;

// Takes any alternative of the error variant and wraps it. The result converts to each
// std::expected with this error type, so functions returning void and functions returning a config
// can both use it.
Failure fail(auto variant) { return std::unexpected(NorvelRuleConfigError{std::move(variant)}); }

// Puts the reason inside two layers, the rewriter with its id and then the document error. The id
// is copied because the rewriters are only borrowed.
Failure rewriter_failure(const std::string& id, auto reason) {
  return fail(NorvelRuleConfigError::Rewriter{RewriterError{id, RewriterConfigError{std::move(reason)}}});
}

// The pointer borrows from `core`, so that object must neither be moved nor destroyed while the
// result is in use. Null means there is no `transform` section.
const TransformMap* transform_map(const SerializableRuleCore& core) {
  return core.transform ? &*core.transform : nullptr;
}

// Builds, checks and registers the rewriters in document order.
std::expected<void, NorvelRuleConfigError> build_rewriters(const std::vector<SerializableRewriter>& rewriters,
                                                           const RuleCore& core, const DeserializeEnv& env) {
  // Names that the enclosing rule offers to its rewriters: the variables of its core plus the
  // names its transformations produce. The latter are added by hand, and check_rewriter_vars
  // receives the whole set.
  DefinedVars outer = rule_core_defined_vars(core);
  if (core.transform) {
    for (const auto& [name, transform] : *core.transform) outer.insert(name);
  }
  for (const SerializableRewriter& rewriter : rewriters) {
    // Rewriters are built in the same environment as the main rule, so they share its language and
    // registration.
    auto built = build_rule_core(rewriter.core, env);
    if (!built) return rewriter_failure(rewriter.id, RewriterConfigError::Core{std::move(built.error())});
    auto fixers = build_fixers(rewriter.fix, env, transform_map(rewriter.core));
    if (!fixers) return rewriter_failure(rewriter.id, RewriterConfigError::Fixer{std::move(fixers.error())});
    // A rewriter without a fixer is an error, whereas the main rule may have none. The test has to
    // follow build_fixers, which reports success with an empty list.
    if (fixers->empty()) return rewriter_failure(rewriter.id, RewriterConfigError::NoFixInRewriter{});
    if (auto vars = check_rewriter_vars(*built, *fixers, outer); !vars) {
      return rewriter_failure(rewriter.id, RewriterConfigError::Core{std::move(vars.error())});
    }
    // Comes last in the loop because it moves both parts away, and so that a rewriter is
    // registered only after passing its own checks.
    register_rewriter(env.registration, rewriter.id, RegisteredRewriter{std::move(*built), std::move(*fixers)});
  }
  // Runs after the loop, when all ids are registered. A rewriter may therefore name one that
  // stands later in the document: if `a` uses `b` and `b` follows it, this check finds both.
  return check_rewriters_defined(core, *env.registration.rewriters);
}

}  // namespace

// The Core branch repeats the sentence of the held error, while the Fixer branch gives a fixed
// sentence and leaves the detail to cause(). The two functions must be changed together.
std::string RewriterConfigError::display() const {
  return std::visit(platform::Overloaded{
                        [](const Core& e) { return e.error.display(); },
                        [](const NoFixInRewriter&) { return std::string("Rewriter rule must have `fix`."); },
                        [](const Fixer&) { return std::string("`fix` pattern is invalid."); },
                    },
                    value);
}

std::string RewriterConfigError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const Core& e) { return fmt::format("Core({})", e.error.debug()); },
                        [](const NoFixInRewriter&) { return std::string("NoFixInRewriter"); },
                        [](const Fixer& e) { return fmt::format("Fixer({})", e.error.debug()); },
                    },
                    value);
}

// Core returns the cause of the held error and not the error itself, because display() has already
// shown that error's sentence. Chaining it here would show the same sentence twice.
std::optional<platform::ChainedError> RewriterConfigError::cause() const {
  return std::visit(platform::Overloaded{
                        [](const Core& e) { return e.error.cause(); },
                        [](const NoFixInRewriter&) -> std::optional<platform::ChainedError> { return std::nullopt; },
                        [](const Fixer& e) -> std::optional<platform::ChainedError> {
                          // Here the held error itself is chained, since display() does not show
                          // its text.
                          return platform::chain(e.error);
                        },
                    },
                    value);
}

// This type has no display() of its own: the id is put into a sentence by
// NorvelRuleConfigError::display(), and the reason follows as its cause.
std::string RewriterError::debug() const {
  return platform::debug_record("RewriterError", {{"id", platform::debug_text(id)}, {"reason", reason.debug()}});
}

// Names taken from the document pass through one_line before they enter a sentence. Branches that
// hold a nested error keep their sentence general, and cause() supplies the rest.
std::string NorvelRuleConfigError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const Yaml&) { return std::string("Fail to parse yaml as RuleConfig"); },
          [](const Core&) { return std::string("Fail to parse yaml as Rule."); },
          [](const Fixer&) { return std::string("`fix` pattern is invalid."); },
          [](const Rewriter& e) {
            return fmt::format("Rewriter `{}` has invalid configuration.", platform::reader::one_line(e.error.id));
          },
          [](const UndefinedRewriter& e) {
            return fmt::format("Undefined rewriter `{}` used in transform.", platform::reader::one_line(e.name));
          },
          [](const LabelVariable& e) {
            return fmt::format("Label meta-variable `{}` must be defined in `rule` or `constraints`.",
                               platform::reader::one_line(e.name));
          },
          [](const MissingPotentialKinds&) {
            return std::string("Rule must specify a set of AST kinds to match. Try adding `kind` rule.");
          },
      },
      value);
}

// Yaml holds a ReadError, which is rendered as its quoted display text; the other nested errors
// give their own debug form.
std::string NorvelRuleConfigError::debug() const {
  return std::visit(
      platform::Overloaded{
          [](const Yaml& e) { return fmt::format("Yaml({})", platform::debug_text(e.error.display())); },
          [](const Core& e) { return fmt::format("Core({})", e.error.debug()); },
          [](const Fixer& e) { return fmt::format("Fixer({})", e.error.debug()); },
          [](const Rewriter& e) { return fmt::format("Rewriter({})", e.error.debug()); },
          [](const UndefinedRewriter& e) { return fmt::format("UndefinedRewriter({})", platform::debug_text(e.name)); },
          [](const LabelVariable& e) { return fmt::format("LabelVariable({})", platform::debug_text(e.name)); },
          [](const MissingPotentialKinds&) { return std::string("MissingPotentialKinds"); },
      },
      value);
}

std::optional<platform::ChainedError> NorvelRuleConfigError::cause() const {
  using Cause = std::optional<platform::ChainedError>;
  // A rewriter links straight to its reason, since the id is already in the sentence above it. A
  // rewriter `r` without a fix thus reads "Rewriter `r` has invalid configuration." and then
  // "Rewriter rule must have `fix`." The generic last branch takes the alternatives without a
  // cause, so a new alternative that holds an error needs its own branch or its cause is silently
  // lost.
  return std::visit(platform::Overloaded{
                        [](const Yaml& e) -> Cause { return platform::ChainedError(e.error.display()); },
                        [](const Core& e) -> Cause { return platform::chain(e.error); },
                        [](const Fixer& e) -> Cause { return platform::chain(e.error); },
                        [](const Rewriter& e) -> Cause { return platform::chain(e.error.reason); },
                        [](const auto&) -> Cause { return std::nullopt; },
                    },
                    value);
}

std::expected<void, NorvelRuleConfigError> check_transform_rewriters(const RuleCore& core, const Rewriters& rewriters) {
  if (!core.transform) return {};
  for (const auto& [name, transform] : *core.transform) {
    const std::vector<std::string>* ids = transform.rewriters();
    // A null list marks a transformation that names no rewriters, so there is nothing to look up.
    if (ids == nullptr) continue;
    for (const std::string& id : *ids) {
      if (!rewriters.contains(id)) return fail(NorvelRuleConfigError::UndefinedRewriter{id});
    }
  }
  return {};
}

std::expected<void, NorvelRuleConfigError> check_rewriters_defined(const RuleCore& core, const Rewriters& rewriters) {
  // The main core is checked first, so its undefined name is reported ahead of one found in a
  // rewriter.
  if (auto checked = check_transform_rewriters(core, rewriters); !checked) return checked;
  for (const auto& [id, rewriter] : rewriters) {
    // Each registered rewriter is visited once and its references are looked up but not followed,
    // so rewriters that name each other cannot cause endless recursion here.
    if (auto checked = check_transform_rewriters(rewriter->core, rewriters); !checked) return checked;
  }
  return {};
}

std::expected<NorvelRuleConfig, NorvelRuleConfigError> build_rule_config(
    SerializableRuleConfig config, std::shared_ptr<GlobalUtils> global_utils,
    std::shared_ptr<GlobalParamUtils> global_param_utils) {
  // One registration is created per document and shared by the core, the rewriters and the fixers
  // built below. Both utility pointers are moved into it and are empty afterwards.
  const DeserializeEnv env{config.language,
                           new_rule_registration(std::move(global_utils), std::move(global_param_utils))};
  auto core = build_rule_core(config.core, env);
  if (!core) return fail(NorvelRuleConfigError::Core{std::move(core.error())});
  if (config.rewriters) {
    // The rewriters need the finished core, because their variables are checked against the ones
    // it defines.
    if (auto built = build_rewriters(*config.rewriters, *core, env); !built)
      return std::unexpected(std::move(built.error()));
  }
  if (config.labels) {
    // Only variables of the core count here. Unlike build_rewriters, this step does not add
    // transformation names, so a label on a name that only `transform` produces is rejected.
    const DefinedVars vars = rule_core_defined_vars(*core);
    for (const auto& [name, label] : *config.labels) {
      if (!vars.contains(name)) return fail(NorvelRuleConfigError::LabelVariable{name});
    }
  }
  // A rule that could match any kind of node is refused, so the core of a returned config has its
  // kinds set.
  if (!core->kinds) return fail(NorvelRuleConfigError::MissingPotentialKinds{});
  // Points into `config`, which therefore must not be moved before the fixers and the message have
  // been built.
  const TransformMap* transform = transform_map(config.core);
  std::vector<Fixer> fixers;
  if (config.fix) {
    auto built = build_fixers(*config.fix, env, transform);
    if (!built) return fail(NorvelRuleConfigError::Fixer{std::move(built.error())});
    fixers = std::move(*built);
  }
  // The set returned here is what the fixers are checked against next, so this order is fixed.
  // Failures of both checks are reported as Core, even when the fault lies in a fix.
  auto vars = check_constraint_transform_vars(*core);
  if (!vars) return fail(NorvelRuleConfigError::Core{std::move(vars.error())});
  if (auto checked = check_fix_vars(*vars, fixers); !checked)
    return fail(NorvelRuleConfigError::Core{std::move(checked.error())});
  // The message goes through the same template type as a fix, with the same transformations, but
  // has no error path here.
  Fixer message = fixer_from_template(config.message, transform);
  // The moves happen only now, since `transform` borrowed from `config` until the line above.
  return NorvelRuleConfig{std::move(config), std::move(*core), std::move(fixers), std::move(message)};
}

std::expected<NorvelRuleConfig, NorvelRuleConfigError> build_rule_document(
    const platform::yaml::YamlDocument& document, std::shared_ptr<GlobalUtils> global_utils,
    std::shared_ptr<GlobalParamUtils> global_param_utils) {
  auto config = read_rule_config_yaml(document);
  // A reading failure ends here as Yaml, so the other error alternatives mean that the document
  // was read successfully and failed in compilation.
  if (!config) return fail(NorvelRuleConfigError::Yaml{std::move(config.error())});
  return build_rule_config(std::move(*config), std::move(global_utils), std::move(global_param_utils));
}

}  // namespace norvel_config
