// A home folder of the test's own: HOME points into a scratch folder and XDG_CONFIG_HOME is
// unset, so that the user's git configuration (its global excludes file) plays no part in a
// walk. The previous values come back when the object goes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_tree.hpp"

namespace test_support {

class OwnHome {
 public:
  OwnHome() : home_(saved("HOME")), xdg_(saved("XDG_CONFIG_HOME")) {
    ::setenv("HOME", tree_.root().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;
  ~OwnHome() {
    restore("HOME", home_);
    restore("XDG_CONFIG_HOME", xdg_);
  }

  const TempTree& tree() const { return tree_; }

 private:
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  TempTree tree_;
  std::optional<std::string> home_;
  std::optional<std::string> xdg_;
};

}  // namespace test_support
