// The error of a typed reader (YAML, TOML, JSON): a message, the key path at which it arose
// and, where known, the position of the offending node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A 1-based line and column in a text.
struct SourcePosition {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

struct ReadError {
  std::string message;
  // Key names joined by dots, a list position in brackets ("labels.A", "rewriters[0]");
  // empty for the root of the document.
  std::string path;
  std::optional<SourcePosition> position;

  // "{path}: {message} at line {} column {}"; the path part is left out for the root and the
  // position part when there is none or it is line 1 column 1.
  std::string display() const;
};

}  // namespace platform
