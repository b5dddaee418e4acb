// Making registrations and upgrading their weak views.
#include "norvel-config/registration.hpp"

#include "platform/invariant.hpp"

namespace norvel_config {
namespace {

// Builds registrations and turns the weak map views that rules hold into strong handles, each of
// which keeps its map alive while the caller holds it.
template <class Map>
std::shared_ptr<const Map> upgrade(const std::weak_ptr<const Map>& weak) {
  auto strong = weak.lock();
  // The lock is empty for a default-constructed `RegistrationRef` too, not just after the
  // registration is released.
  if (!strong) platform::invariant_failure("Rule Registration must be kept alive");
  return strong;
}

}  // namespace

std::shared_ptr<const LocalUtils> RegistrationRef::local_utils() const { return upgrade(local_); }
std::shared_ptr<const GlobalUtils> RegistrationRef::global_utils() const { return upgrade(global_); }
std::shared_ptr<const GlobalParamUtils> RegistrationRef::global_param_utils() const { return upgrade(param_); }

RuleRegistration new_rule_registration(std::shared_ptr<GlobalUtils> global_utils,
                                       std::shared_ptr<GlobalParamUtils> global_param_utils,
                                       std::optional<UtilParams> util_params) {
  RuleRegistration out;
  out.local_utils = std::make_shared<LocalUtils>();
  // A given map is shared, not copied, so additions show in every registration holding it; null
  // gets a fresh map, which lets `util_exists` dereference unchecked.
  out.global_utils = global_utils ? std::move(global_utils) : std::make_shared<GlobalUtils>();
  out.global_param_utils = global_param_utils ? std::move(global_param_utils) : std::make_shared<GlobalParamUtils>();
  out.rewriters = std::make_shared<Rewriters>();
  // An empty parameter set still yields a non-null pointer; only `nullopt` leaves it null.
  if (util_params) out.util_params = std::make_shared<const UtilParams>(std::move(*util_params));
  return out;
}

// Rewriter and parameter names are not consulted.
bool util_exists(const RuleRegistration& registration, std::string_view name) {
  return registration.local_utils->contains(name) || registration.global_utils->contains(name) ||
         registration.global_param_utils->contains(name);
}

}  // namespace norvel_config
