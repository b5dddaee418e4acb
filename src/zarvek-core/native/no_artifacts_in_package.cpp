// Finds data and model files by extension in any code directory, and in Python code
// directories any non-Python file under a data, reports or resources folder.
#include "zarvek-core/native/no_artifacts_in_package.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zarvek-core/native/path_parts.hpp"

namespace zarvek_core {

namespace {

// Judges a file by where it lies and what its name ends in, never by its content. `check` places
// the file in a code directory, splits the path below it, lets files under test or documentation
// folders pass, and asks `artifact_kind` for the wording; an empty answer there means no finding.
// Entries are lowercase and without the dot, the form `lowered_extension` returns, and one written
// otherwise would match nothing.
constexpr std::array<std::string_view, 25> kDataExtensions{"h5",      "db",      "pt",         "gz",     "csv",
                                                           "tsv",     "pkl",     "npy",        "npz",    "xls",
                                                           "pth",     "hdf5",    "xlsx",       "ckpt",   "onnx",
                                                           "arrow",   "pickle",  "sqlite",     "joblib", "parquet",
                                                           "feather", "sqlite3", "safetensors"};

constexpr std::array<std::string_view, 4> kPythonExtensions{"py", "pyi", "pyx", "pxd"};

// A file without an extension is in no list, so `data/Makefile` in a Python code directory does
// not count as Python and is reported.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, const std::optional<std::string>& name) {
  return name && std::find(names.begin(), names.end(), *name) != names.end();
}

// What the file is, as the message names it; none when it is no artifact.
std::optional<std::string> artifact_kind(const PathComponents& parts, zarvek_catalog::Ecosystem ecosystem) {
  const auto extension = lowered_extension(parts.file);
  // Comes before the ecosystem and folder tests, so `data/x.csv` is called a data or model file in
  // every ecosystem, not a file under `data/`.
  if (contains(kDataExtensions, extension)) return "a data or model file";
  if (ecosystem != zarvek_catalog::Ecosystem::Python) return std::nullopt;
  // Finds the outermost match: `resources/data/a.txt` is reported as under `resources/`. Names are
  // compared exactly, so `Data` does not match.
  const auto folder = std::find_if(parts.folders.begin(), parts.folders.end(), [](std::string_view name) {
    return name == "data" || name == "reports" || name == "resources";
  });
  if (folder == parts.folders.end()) return std::nullopt;
  // `py.typed` has the extension "typed", so it has to be exempted by its full name.
  if (contains(kPythonExtensions, extension) || parts.file == "py.typed") return std::nullopt;
  return fmt::format("a file under a `{}/` directory", *folder);
}

}  // namespace

void NoArtifactsInPackage::check(const Document& document, std::string_view rule_path,
                                 std::vector<Diagnostic>& findings) const {
  const auto place = first_code_dir_containing(code_dirs(), rule_path);
  if (!place) return;
  // Only folders below the code directory can exempt a file: with the code directory `tests/app`,
  // `tests/app/m.csv` is still reported.
  const PathComponents parts = split_path_components(place->relative);
  if (std::any_of(parts.folders.begin(), parts.folders.end(), is_test_or_doc_dir)) return;
  const auto kind = artifact_kind(parts, place->code_dir->ecosystem);
  if (!kind) return;
  findings.push_back(file_level_diagnostic(
      std::string(document.path()), std::string(id()), DiagnosticSeverity::Error,
      fmt::format("KTQ-32 (no-artifacts-in-package): {} is {} inside the code of the project — keep data, models and "
                  "reports outside it.",
                  document.path(), *kind)));
}

}  // namespace zarvek_core
