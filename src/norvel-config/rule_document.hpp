// Compiled rule documents (`NorvelRuleConfig`): a document as read, its rule core, its fixers,
// its message template and, through the core's registration, its rewriters. The compilation
// runs its steps in a fixed order (registration, core, rewriters, labels, candidate kinds,
// fixers, variable checks) and stops at the first error, dropping what it built.
//
// A compiled document is immutable: every scanning thread matches with it at once, without
// locks; its registration lives as long as its core does.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvel-config/fixer.hpp"
#include "norvel-config/registration.hpp"
#include "norvel-config/rule_config.hpp"
#include "norvel-config/rule_core.hpp"
#include "platform/chained_error.hpp"
#include "platform/read_error.hpp"
#include "platform/yaml/node.hpp"

namespace norvel_config {

// Why one rewriter failed. `Core` is transparent: it shows and chains as the error it holds.
struct RewriterConfigError {
  struct Core {
    RuleCoreError error;
  };
  struct NoFixInRewriter {};
  struct Fixer {
    FixerError error;
  };
  std::variant<Core, NoFixInRewriter, Fixer> value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

struct RewriterError {
  std::string id;
  RewriterConfigError reason;

  std::string debug() const;
};

// Why a document failed.
struct NorvelRuleConfigError {
  struct Yaml {
    platform::ReadError error;
  };
  struct Core {
    RuleCoreError error;
  };
  struct Fixer {
    FixerError error;
  };
  struct Rewriter {
    RewriterError error;
  };
  struct UndefinedRewriter {
    std::string name;
  };
  struct LabelVariable {
    std::string name;
  };
  struct MissingPotentialKinds {};
  std::variant<Yaml, Core, Fixer, Rewriter, UndefinedRewriter, LabelVariable, MissingPotentialKinds> value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

struct NorvelRuleConfig {
  // The document as read, unchanged.
  SerializableRuleConfig config;
  RuleCore core;
  // Empty without `fix`.
  std::vector<Fixer> fixers;
  // The message, parsed once and rendered for every finding.
  Fixer message;
};

// Every rewriter that a rewrite of `core` names is in `rewriters`; the first that is not is
// `UndefinedRewriter`.
std::expected<void, NorvelRuleConfigError> check_transform_rewriters(const RuleCore& core, const Rewriters& rewriters);
// `check_transform_rewriters` on `core`, then on the core of every registered rewriter.
std::expected<void, NorvelRuleConfigError> check_rewriters_defined(const RuleCore& core, const Rewriters& rewriters);

// Compiles a document already read, sharing the global utility maps of the load (fresh empty
// ones when none are given).
std::expected<NorvelRuleConfig, NorvelRuleConfigError> build_rule_config(
    SerializableRuleConfig config, std::shared_ptr<GlobalUtils> global_utils = nullptr,
    std::shared_ptr<GlobalParamUtils> global_param_utils = nullptr);

// Reads one YAML document (`read_rule_config_yaml`; a failure is `Yaml`) and compiles it.
std::expected<NorvelRuleConfig, NorvelRuleConfigError> build_rule_document(
    const platform::yaml::YamlDocument& document, std::shared_ptr<GlobalUtils> global_utils = nullptr,
    std::shared_ptr<GlobalParamUtils> global_param_utils = nullptr);

}  // namespace norvel_config
