// The lines of a catalog text (a README, a rule document), taken one at a time: a line ends
// at each line feed, a carriage return before it is part of the line end, and a final line
// feed leaves no empty line after it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zarvek_catalog {

class TextLines {
 public:
  // What happens to a carriage return that ends a last line without a line feed: the README
  // reader keeps it as text, the rule-document reader drops it like any other.
  enum class LastCarriageReturn { Drop, Keep };

  explicit TextLines(std::string_view text, LastCarriageReturn last = LastCarriageReturn::Drop)
      : text_(text), last_(last) {}

  // The next line without its line end, or none when no line is left.
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  LastCarriageReturn last_;
};

}  // namespace zarvek_catalog
