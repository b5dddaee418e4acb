// The input and the failure of a catalog load: the files a catalog is loaded from, one problem
// found in them, and the error that lists every problem of a load.
#pragma once

#include <string>
#include <vector>


namespace zarvek_catalog {

// One file of a catalog: its path relative to the catalog folder ("/" between parts) and text.
struct CatalogFile {
  std::string path;
  std::string text;
  friend bool operator==(const CatalogFile&, const CatalogFile&) = default;
};

// One problem of a catalog: the catalog path of the file it is about (which may not exist, as
// for a missing rule.toml) and a one-line message.
struct CatalogIssue {
  std::string path;
  std::string message;

  std::string display() const;  // "{path}: {message}"
  std::string debug() const;    // CatalogIssue { path: "…", message: "…" }
  friend bool operator==(const CatalogIssue&, const CatalogIssue&) = default;
};

// A load that found problems: all of them, in the order found (never empty).
struct CatalogError {
  std::vector<CatalogIssue> issues;

  // Each issue's display, joined by line feeds, none after the last.
  std::string display() const;
  std::string debug() const;  // CatalogError { issues: [CatalogIssue { … }, …] }
};

}  // namespace zarvek_catalog
