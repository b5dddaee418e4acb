// The built-in catalog loaded once for a test binary; a load that fails is a test failure and
// leaves an empty catalog behind.
#pragma once

#include <gtest/gtest.h>

#include "zarvek-catalog/builtin_catalog.hpp"

namespace test_support {

inline const zarvek_catalog::Catalog& builtin() {
  static const zarvek_catalog::Catalog catalog = [] {
    auto loaded = zarvek_catalog::builtin_catalog();
    if (!loaded) ADD_FAILURE() << loaded.error().display();
    return loaded ? std::move(*loaded) : zarvek_catalog::Catalog{};
  }();
  return catalog;
}

}  // namespace test_support
