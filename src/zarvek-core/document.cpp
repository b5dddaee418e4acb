// Positions of byte offsets in a document.
#include "zarvek-core/document.hpp"

namespace zarvek_core {

platform::SourcePosition Document::position_of_offset(std::uint64_t offset) const {
  const std::size_t clamped = offset > bytes_.size() ? bytes_.size() : static_cast<std::size_t>(offset);
  return lines_.get().position_of(clamped, text_ ? platform::ColumnUnit::Characters : platform::ColumnUnit::Bytes);
}

}  // namespace zarvek_core
