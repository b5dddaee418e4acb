// `CodeDir`: one code directory of the project with its ecosystem, as project loading finds it
// and the native rules read it.
#pragma once

#include <string>

#include "zarvek-catalog/catalog.hpp"

namespace zarvek_core {

struct CodeDir {
  // "/"-separated, relative to the working directory, with the same base and form as the paths
  // of the linted documents; empty for the working directory itself.
  std::string path;
  zarvek_catalog::Ecosystem ecosystem = zarvek_catalog::Ecosystem::Python;

  friend bool operator==(const CodeDir&, const CodeDir&) = default;
};

}  // namespace zarvek_core
