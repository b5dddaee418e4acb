// Names of the configuration's severities.
#include "zarvek-config/severity.hpp"

#include "platform/invariant.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_config {

// Converts between a configured severity and its text by position in kSeverityNames, so the
// enumerators and that array must keep the same order: Warning and "warning" are both at 1. A
// value past the array goes to platform::invariant_failure, while a text that matches no name
// comes back as an error value.
std::string_view severity_name(Severity severity) {
  const auto index = static_cast<std::size_t>(severity);
  if (index >= kSeverityNames.size()) platform::invariant_failure("severity out of range");
  return kSeverityNames[index];
}

std::expected<Severity, platform::ReadError> severity_of_name(std::string_view name) {
  for (std::size_t i = 0; i < kSeverityNames.size(); ++i) {
    if (kSeverityNames[i] == name) return static_cast<Severity>(i);
  }
  return std::unexpected(
      platform::ReadError{platform::reader::unknown_variant(name, kSeverityNames), "", std::nullopt});
}

std::optional<zarvek_catalog::DefaultSeverity> severity_in_place_of_default(Severity severity) {
  switch (severity) {
    case Severity::Error: return zarvek_catalog::DefaultSeverity::Error;
    case Severity::Warning: return zarvek_catalog::DefaultSeverity::Warning;
    case Severity::Info: return zarvek_catalog::DefaultSeverity::Info;
    // No value here means that the rule is off, not that the conversion failed.
    case Severity::Off: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zarvek_config
