// Finds ".ipynb" files in code directories, outside their test and documentation folders.
#include "zarvek-core/native/no_notebooks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zarvek-core/native/path_parts.hpp"

namespace zarvek_core {

// Reports a notebook after three tests, each of which ends the check: the extension, the code
// directory and the folders. The extension comes first, so other files return before any directory
// is searched; it is lowered, so `A.IPYNB` counts too. Only folders below the code directory can
// exempt a notebook.
void NoNotebooks::check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const {
  const std::string_view path = document.path();
  if (lowered_extension(path) != "ipynb") return;
  const auto place = first_code_dir_containing(code_dirs(), rule_path);
  if (!place) return;
  const PathComponents parts = split_path_components(place->relative);
  if (std::any_of(parts.folders.begin(), parts.folders.end(), is_test_or_doc_dir)) return;
  findings.push_back(file_level_diagnostic(
      std::string(path), std::string(id()), DiagnosticSeverity::Error,
      fmt::format("KTQ-32 (no-notebooks): {} is a notebook inside the code of the project — keep notebooks outside it.",
                  path)));
}

}  // namespace zarvek_core
