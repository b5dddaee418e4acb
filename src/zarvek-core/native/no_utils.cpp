// Finds catch-all module names; nothing under a folder named tests below the project root.
#include "zarvek-core/native/no_utils.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zarvek-core/native/path_parts.hpp"

namespace zarvek_core {

namespace {

// Reports a Python file whose whole stem is one of five names, wherever it lies, unless a folder
// on its path is named `tests`. It uses no code directories and reads no bytes. The match is exact
// and case-sensitive: `utils.py` is found, `my_utils.py` and `Utils.py` are not.
bool is_catch_all_module(std::string_view file) {
  static constexpr std::array<std::string_view, 5> kStems{"aux", "misc", "utils", "common", "helpers"};
  if (!file.ends_with(".py")) return false;
  const std::string_view stem = file.substr(0, file.size() - 3);
  return std::find(kStems.begin(), kStems.end(), stem) != kStems.end();
}

bool has_tests_piece(const std::vector<std::string_view>& pieces) {
  return std::find(pieces.begin(), pieces.end(), "tests") != pieces.end();
}

}  // namespace

void NoUtils::check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const {
  const std::string_view path = document.path();
  // Splitting `rule_path` and not the document's path keeps a `tests` folder above the project
  // root from exempting the files inside the project.
  const PathComponents parts = split_path_components(rule_path);
  if (!is_catch_all_module(parts.file) || has_tests_piece(parts.folders)) return;
  findings.push_back(file_level_diagnostic(
      std::string(path), std::string(id()), DiagnosticSeverity::Error,
      fmt::format("KTQ-63 (no-utils): {} is a catch-all module — name modules for what they hold, not "
                  "utils/helpers/aux/misc/common.",
                  path)));
}

}  // namespace zarvek_core
