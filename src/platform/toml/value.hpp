// The positioned TOML value tree: what the TOML reader yields before any typed reader looks
// at it. Tables keep their entries in document order (the order in which each key first
// appears in the text); every value and key carries its 1-based position when it came from
// a text. Values built by code (a merged settings table) may have no position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/read_error.hpp"

namespace platform::toml {

struct TomlDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  friend bool operator==(const TomlDate&, const TomlDate&) = default;
};

struct TomlTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  friend bool operator==(const TomlTime&, const TomlTime&) = default;
};

// A TOML date, time or date-time. Which parts are present gives its kind: an offset
// date-time has all three, a local date-time no offset, a local date only the date, a local
// time only the time.
struct TomlDateTime {
  std::optional<TomlDate> date;
  std::optional<TomlTime> time;
  std::optional<std::int16_t> offset_minutes;  // minutes east of UTC

  // RFC 3339 form: "1979-05-27T07:32:00Z", "1979-05-27T00:32:00.5-07:00",
  // "1979-05-27T07:32:00", "1979-05-27", "07:32:00.999999"; fractions without trailing zeros.
  std::string text() const;
  friend bool operator==(const TomlDateTime&, const TomlDateTime&) = default;
};

enum class TomlKind { String, Integer, Float, Boolean, DateTime, Array, Table };

class TomlValue;
struct TomlEntry;

using TomlArray = std::vector<TomlValue>;

struct TomlTable {
  std::vector<TomlEntry> entries;  // document order; keys are unique

  // The value under `key`, or null.
  const TomlValue* find(std::string_view key) const;
  TomlValue* find(std::string_view key);
};

class TomlValue {
 public:
  using Data = std::variant<std::string, std::int64_t, double, bool, TomlDateTime, TomlArray, TomlTable>;

  // Defined below `TomlEntry`: the variant needs its alternatives complete.
  TomlValue(Data data, std::optional<SourcePosition> position = std::nullopt);

  TomlKind kind() const { return static_cast<TomlKind>(data_.index()); }
  const Data& data() const { return data_; }
  Data& data() { return data_; }
  // Where the value starts in its text (for a table opened by a header: the header).
  std::optional<SourcePosition> position() const { return position_; }

  const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  const std::int64_t* as_integer() const { return std::get_if<std::int64_t>(&data_); }
  const double* as_float() const { return std::get_if<double>(&data_); }
  const bool* as_bool() const { return std::get_if<bool>(&data_); }
  const TomlDateTime* as_date_time() const { return std::get_if<TomlDateTime>(&data_); }
  const TomlArray* as_array() const { return std::get_if<TomlArray>(&data_); }
  TomlArray* as_array() { return std::get_if<TomlArray>(&data_); }
  const TomlTable* as_table() const { return std::get_if<TomlTable>(&data_); }
  TomlTable* as_table() { return std::get_if<TomlTable>(&data_); }

 private:
  Data data_;
  std::optional<SourcePosition> position_;
};

struct TomlEntry {
  std::string key;
  std::optional<SourcePosition> key_position;
  TomlValue value;
};

inline TomlValue::TomlValue(Data data, std::optional<SourcePosition> position)
    : data_(std::move(data)), position_(position) {}

}  // namespace platform::toml
