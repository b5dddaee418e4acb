// The error of a typed reader (YAML, TOML, JSON): a message, the key path at which it arose
// and, where known, the position of the offending node.
#pragma once

#include <optional>
#include <string>

#include "platform/text/source_position.hpp"

namespace platform {

struct ReadError {
  std::string message;
  // Key names joined by dots, a list position in brackets ("labels.A", "rewriters[0]");
  // empty for the root of the document.
  std::string path;
  std::optional<SourcePosition> position;
  // The node of the document the error is about, as an identity only (never read through): a
  // reader whose tree keeps no positions (JSON) names the value or member here, so that a
  // caller that still holds the tree and its text can find the place again.
  const void* subject = nullptr;

  // "{path}: {message} at line {} column {}", the path with its controls escaped; the path part
  // is left out for the root and the position part when there is none or it is line 1 column 1.
  std::string display() const;
};

}  // namespace platform
