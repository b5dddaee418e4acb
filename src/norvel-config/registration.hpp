// The per-document registry of named rules (`RuleRegistration`): local utilities, the global
// and global parameterized utilities shared by every document of a load, the document's
// compiled rewriters, and the parameters of a utility whose body is being built. Rules refer to
// it by name through `RegistrationRef`, which holds it only weakly: the rule core that owns a
// rule keeps its registration alive.
//
// Ownership: the maps are shared through reference-counted handles; cloning a registration
// clones the handles. They are filled on the loading thread while one document is compiled and
// only read afterwards, by any number of scanning threads, without locks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norvel_config {

struct LocalUtil;
struct RuleCore;
struct ParameterizedUtil;
struct RegisteredRewriter;

// Hashes names given as any kind of text, so lookups by string_view copy nothing.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Maps from a name, compared as exact bytes, looked up without copying the name.
template <class Value>
using NameTable = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

// A local utility's rule is fixed when it is registered; what the utilities checked as one graph
// learn about it (referent_rule.hpp) is written into it then, before any match.
using LocalUtils = NameTable<std::shared_ptr<LocalUtil>>;
using GlobalUtils = NameTable<std::shared_ptr<const RuleCore>>;
using GlobalParamUtils = NameTable<std::shared_ptr<const ParameterizedUtil>>;
using Rewriters = NameTable<std::shared_ptr<const RegisteredRewriter>>;
using UtilParams = std::set<std::string, std::less<>>;

// The weak view of the utility maps that a compiled rule keeps. Each use upgrades it; a
// released registration is a programming error and stops the process.
class RegistrationRef {
 public:
  RegistrationRef() = default;
  RegistrationRef(std::weak_ptr<const LocalUtils> local, std::weak_ptr<const GlobalUtils> global,
                  std::weak_ptr<const GlobalParamUtils> param)
      : local_(std::move(local)), global_(std::move(global)), param_(std::move(param)) {}

  std::shared_ptr<const LocalUtils> local_utils() const;
  std::shared_ptr<const GlobalUtils> global_utils() const;
  std::shared_ptr<const GlobalParamUtils> global_param_utils() const;

 private:
  std::weak_ptr<const LocalUtils> local_;
  std::weak_ptr<const GlobalUtils> global_;
  std::weak_ptr<const GlobalParamUtils> param_;
};

struct RuleRegistration {
  std::shared_ptr<LocalUtils> local_utils;
  std::shared_ptr<GlobalUtils> global_utils;
  std::shared_ptr<GlobalParamUtils> global_param_utils;
  std::shared_ptr<Rewriters> rewriters;
  // Present only while the body of a parameterized utility is built.
  std::shared_ptr<const UtilParams> util_params;

  RegistrationRef weak() const { return RegistrationRef(local_utils, global_utils, global_param_utils); }
};

// Fresh local utilities and rewriters, the given global maps (fresh empty ones when none are
// given) and, when given, the parameters of the utility body to build.
RuleRegistration new_rule_registration(std::shared_ptr<GlobalUtils> global_utils = nullptr,
                                       std::shared_ptr<GlobalParamUtils> global_param_utils = nullptr,
                                       std::optional<UtilParams> util_params = std::nullopt);

// Whether a local, global or global parameterized utility has the name.
bool util_exists(const RuleRegistration& registration, std::string_view name);

}  // namespace norvel_config
