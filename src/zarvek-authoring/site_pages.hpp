// The standards site of a catalog: an index of every rule grouped into sections, and one page
// per rule with its front matter, its facts and notices, and its README.
#pragma once

#include <string>
#include <vector>

#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/site_names.hpp"
#include "zarvek-catalog/catalog.hpp"

namespace zarvek_authoring {

// One section of the site; the rules point into the catalog it was built from.
struct SiteSection {
  SectionName name;
  std::string description;
  std::vector<const zarvek_catalog::Rule*> rules;
};

// The sections in site order (built-in sections, then project sections, each by name byte by
// byte), their rules built-in first, then by code.
std::vector<SiteSection> site_sections(const zarvek_catalog::Catalog& catalog);

// "index.md", then the page of every rule in section order, each under its section's folder.
std::vector<ExportFile> build_site(const zarvek_catalog::Catalog& catalog);

}  // namespace zarvek_authoring
