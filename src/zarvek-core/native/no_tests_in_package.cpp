// Finds test modules by folder name or file name inside a Python code directory.
#include "zarvek-core/native/no_tests_in_package.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zarvek-core/native/path_parts.hpp"

namespace zarvek_core {

namespace {

// Recognises a test by its folder or by its name, looking only at the path below a Python code
// directory. `tests/helpers.py` counts for its folder, `core/test_a.py` for its name, and
// `tests/data.json` for neither.
bool is_test_module(std::string_view relative) {
  const PathComponents parts = split_path_components(relative);
  const bool in_test_folder = std::any_of(parts.folders.begin(), parts.folders.end(), [](std::string_view folder) {
    return folder == "test" || folder == "tests";
  });
  // The extension is compared in lowercase but the names below are not: `tests/A.PY` counts,
  // `core/test_a.PY` does not.
  if (in_test_folder && lowered_extension(parts.file) == "py") return true;
  const std::string_view file = parts.file;
  return (file.starts_with("test_") && file.ends_with(".py")) || file.ends_with("_test.py") || file == "conftest.py";
}

}  // namespace

void NoTestsInPackage::check(const Document& document, std::string_view rule_path,
                             std::vector<Diagnostic>& findings) const {
  // Directories of other ecosystems are skipped during the search, so one listed earlier that also
  // contains the file does not hide a Python one.
  const auto place = first_code_dir_containing(code_dirs(), rule_path, zarvek_catalog::Ecosystem::Python);
  if (!place || !is_test_module(place->relative)) return;
  findings.push_back(file_level_diagnostic(
      std::string(document.path()), std::string(id()), DiagnosticSeverity::Error,
      fmt::format("no-tests-in-package: {} is a test inside the package — keep tests in a `tests/` directory beside "
                  "the package, not in it.",
                  document.path())));
}

}  // namespace zarvek_core
