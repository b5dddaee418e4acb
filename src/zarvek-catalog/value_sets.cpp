// Display names of the value sets.
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_catalog {

std::string_view status_display_name(Status status) {
  static constexpr std::array<std::string_view, 4> kDisplay{"Preview", "Stable", "Deprecated", "Removed"};
  return kDisplay[static_cast<std::size_t>(status)];
}

}  // namespace zarvek_catalog
