// Registering compiled rewriters.
#include "norvel-config/rewriter.hpp"

#include <memory>

namespace norvel_config {

// A strong map handle becomes a weak one before the map takes the core, because a map holding
// itself would stay allocated for good.
void register_rewriter(const RuleRegistration& registration, const std::string& id, RegisteredRewriter rewriter) {
  rewriter.core.registered_in = registration.rewriters;
  rewriter.core.registration.rewriters.reset();
  registration.rewriters->insert_or_assign(id, std::make_shared<const RegisteredRewriter>(std::move(rewriter)));
}

}  // namespace norvel_config
