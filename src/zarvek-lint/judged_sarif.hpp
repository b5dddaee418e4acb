// The judge's SARIF file as `lint --judged` reads it: only the members that carry a finding
// (rule id, message, first location with its region), every other member ignored. Each record
// is read as an object, or as an array of its members in order; a missing, repeated or
// mistyped member is refused with the reader's message, the key path and the line and column
// at which a reader has read the value the error is about (for a repeated member, its key).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/json/value.hpp"
#include "platform/read_error.hpp"

namespace zarvek_lint::judged {

struct Region {
  std::uint64_t start_line = 1;
  std::optional<std::uint64_t> start_column;
  std::optional<std::uint64_t> end_line;
  std::optional<std::uint64_t> end_column;
};

struct Artifact {
  std::string uri;
};

struct Physical {
  Artifact artifact_location;
  std::optional<Region> region;  // absent or null
};

struct Location {
  Physical physical_location;
};

struct Message {
  std::string text;
};

struct SarifResult {
  std::string rule_id;
  Message message;
  std::vector<Location> locations;  // absent: none
};

struct Run {
  std::vector<SarifResult> results;  // absent: none
};

// The `runs` member: a list of runs and everything below it.
std::expected<std::vector<Run>, platform::ReadError> read_judged_sarif(const platform::json::JsonValue& runs);

// The runs of a whole document (one object with `runs`, only white space after it); fails
// with "the judged findings are not SARIF" around the reader's error.
std::expected<std::vector<Run>, platform::ChainedError> parse_judged_sarif(std::string_view text);

// A location's `uri` as a path: "%" and two hexadecimal digits (either case) become that byte,
// every other byte is kept (a "%" without two digits too), and the bytes are read as UTF-8
// with each ill-formed sequence replaced by U+FFFD.
std::string decode_uri(std::string_view uri);

}  // namespace zarvek_lint::judged
