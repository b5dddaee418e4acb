// Display and debug texts of catalog issues and errors.
#include "zarvek-catalog/catalog_issue.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"

namespace zarvek_catalog {

std::string CatalogIssue::display() const { return fmt::format("{}: {}", path, message); }

std::string CatalogIssue::debug() const {
  return fmt::format("CatalogIssue {{ path: {}, message: {} }}", platform::reader::quoted(path),
                     platform::reader::quoted(message));
}

std::string CatalogError::display() const {
  std::string out;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    if (i > 0) out += '\n';
    out += issues[i].display();
  }
  return out;
}

std::string CatalogError::debug() const {
  std::string out = "CatalogError { issues: [";
  for (std::size_t i = 0; i < issues.size(); ++i) {
    if (i > 0) out += ", ";
    out += issues[i].debug();
  }
  return out + "] }";
}

platform::ChainedError CatalogError::chained() const { return platform::ChainedError(display()); }

}  // namespace zarvek_catalog
