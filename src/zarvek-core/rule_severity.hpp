// The severity that findings of a rule take from the configuration: a catalog or configured
// `Severity` (error, warning, info) as the `DiagnosticSeverity` that reports and the exit code read.
#pragma once

#include "zarvek-catalog/value_sets.hpp"
#include "zarvek-core/diagnostic.hpp"

namespace zarvek_core {

// Error, Warning or Info.
constexpr DiagnosticSeverity diagnostic_severity_of(zarvek_catalog::DefaultSeverity severity) {
  switch (severity) {
    case zarvek_catalog::DefaultSeverity::Error: return DiagnosticSeverity::Error;
    case zarvek_catalog::DefaultSeverity::Warning: return DiagnosticSeverity::Warning;
    case zarvek_catalog::DefaultSeverity::Info: return DiagnosticSeverity::Info;
  }
  return DiagnosticSeverity::Error;
}

}  // namespace zarvek_core
