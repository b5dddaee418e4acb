// `Severity`: the severity that the configuration gives a rule ("error", "warning", "info",
// or "off" to switch it off), distinct from the catalog's default severities.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string_view>

#include "platform/read_error.hpp"
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_config {

enum class Severity { Error, Warning, Info, Off };

// The TOML names, in declared order.
inline constexpr std::array<std::string_view, 4> kSeverityNames{"error", "warning", "info", "off"};

// "error", "warning", "info", "off".
std::string_view severity_name(Severity severity);

// The Severity whose name equals `name` byte for byte, or "unknown variant `{}`, expected one
// of `error`, `warning`, `info`, `off`" (with no key path or position).
std::expected<Severity, platform::ReadError> severity_of_name(std::string_view name);

// The catalog severity that a configured severity puts on a rule's findings: error, warning
// and info their namesakes, none for "off".
std::optional<zarvek_catalog::DefaultSeverity> severity_in_place_of_default(Severity severity);

}  // namespace zarvek_config
