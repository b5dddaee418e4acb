// Lookup in TOML tables and the text form of TOML dates and times.
#include "platform/toml/value.hpp"

#include <fmt/format.h>

namespace platform::toml {

namespace {

// Lookup walks the entries in order and compares keys, one template serving both the const and the
// mutable find; the text of a date-time is built by appending whichever of date, time and offset
// are present.
template <class Table>
auto* find_in(Table& table, std::string_view key) {
  for (auto& entry : table.entries) {
    if (entry.key == key) return &entry.value;
  }
  return static_cast<decltype(&table.entries.front().value)>(nullptr);
}

}  // namespace

const TomlValue* TomlTable::find(std::string_view key) const { return find_in(*this, key); }
TomlValue* TomlTable::find(std::string_view key) { return find_in(*this, key); }

std::string TomlDateTime::text() const {
  std::string out;
  if (date) out += fmt::format("{:04}-{:02}-{:02}", date->year, date->month, date->day);
  if (date && time) out += 'T';
  if (time) {
    out += fmt::format("{:02}:{:02}:{:02}", time->hour, time->minute, time->second);
    if (time->nanosecond != 0) {
      // Nine digits keep the leading zeros: 500000 becomes "000500000", then ".0005". As the
      // number is not zero, the loop stops at a digit.
      std::string fraction = fmt::format("{:09}", time->nanosecond);
      while (fraction.back() == '0') fraction.pop_back();
      out += '.' + fraction;
    }
  }
  if (offset_minutes) {
    const int minutes = *offset_minutes;
    if (minutes == 0) {
      out += 'Z';
    } else {
      // The sign is taken off first, since / and % would both give negative parts: -450 becomes
      // "-07:30".
      const int magnitude = minutes < 0 ? -minutes : minutes;
      out += fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
  }
  return out;
}

}  // namespace platform::toml
