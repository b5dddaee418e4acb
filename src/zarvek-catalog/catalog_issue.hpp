// The input and the failure of a catalog load: the files a catalog is loaded from, one problem
// found in them, and the error that lists every problem of a load.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text/source_position.hpp"

namespace zarvek_catalog {

// One file of a catalog: its path relative to the catalog folder ("/" between parts) and text.
struct CatalogFile {
  std::string path;
  std::string text;
  // Reached through a symbolic link (the catalog's folder, a folder in it or the file itself),
  // so it may be any file of the repository: a problem in it is told by its place alone.
  bool linked = false;
  friend bool operator==(const CatalogFile&, const CatalogFile&) = default;
};

// One problem of a catalog: the catalog path of the file it is about (which may not exist, as
// for a missing rule.toml) and a one-line message.
struct CatalogIssue {
  std::string path;
  std::string message;
  // Where in the file the reader met the problem, when it knows; the message never shows it,
  // except in place of the text of a file reached through a link.
  std::optional<platform::SourcePosition> position = std::nullopt;

  std::string display() const;  // "{path}: {message}"
  std::string debug() const;    // CatalogIssue { path: "…", message: "…" }
  friend bool operator==(const CatalogIssue&, const CatalogIssue&) = default;
};

// The issues of a load, with those about a file reached through a symbolic link told by their
// place alone: one issue per such file, standing where its first was, whose message is "line
// {}, column {}: {}" with that issue's position (or the sentence alone without one) and a
// sentence that says the file is not a valid catalog file. `files` are the files loaded, with
// the paths that the issues name.
std::vector<CatalogIssue> placed_in_linked_files(std::vector<CatalogIssue> issues, std::span<const CatalogFile> files);

// A load that found problems: all of them, in the order found (never empty).
struct CatalogError {
  std::vector<CatalogIssue> issues;

  // Each issue's display, one a line.
  std::vector<std::string> display_lines() const;
  // Those lines joined by line feeds, none after the last.
  std::string display() const;
  std::string debug() const;  // CatalogError { issues: [CatalogIssue { … }, …] }
};

}  // namespace zarvek_catalog
