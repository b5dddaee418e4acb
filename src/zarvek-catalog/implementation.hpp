// The implementation record: one element of a rule's `implementations`, saying how the rule
// is carried out (native, norvel, extension, judgment or external), read from TOML.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/toml/reading.hpp"
#include "zarvek-catalog/question.hpp"
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_catalog {

struct Implementation {
  ImplementationKind kind = ImplementationKind::Native;
  std::optional<Runtime> runtime;
  std::vector<std::string> languages;
  std::optional<Status> status;
  std::optional<std::string> file;
  std::optional<std::vector<std::string>> command;  // an empty array is not an absent key
  std::optional<When> when;
  std::optional<Question> question;
  std::vector<std::string> covered_by;
  std::optional<std::string> why_not_deterministic;
  std::optional<std::string> tool;
  std::optional<std::string> docs;
  std::vector<std::string> codes;
  std::optional<std::string> config;
  // The text of the file that `file` or `config` names; set by the loader, never by the reader.
  std::optional<std::string> file_text;
  // The rule document that `file` names was reached through a symbolic link: a problem in its
  // text is told by its place alone. Set by the loader.
  bool file_linked = false;

  friend bool operator==(const Implementation&, const Implementation&) = default;
};

// Reads one element of `implementations`: a table of the keys above, or an array of their
// values by position. Checks keys and types only; what each kind needs is checked later.
platform::toml::TomlRead<Implementation> read_implementation(const platform::toml::TomlValue& value);

}  // namespace zarvek_catalog
