// A text that is either borrowed from someone else or owned: the unchanged common case of a
// text rewrite costs no copy.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace norvel_core {

class CowText {
 public:
  static CowText borrowed(std::string_view text) { return CowText(text); }
  static CowText owned(std::string text) { return CowText(std::move(text)); }

  std::string_view view() const {
    if (const auto* text = std::get_if<std::string>(&value_)) return *text;
    return std::get<std::string_view>(value_);
  }
  bool is_owned() const { return std::holds_alternative<std::string>(value_); }
  std::string into_string() && {
    if (auto* text = std::get_if<std::string>(&value_)) return std::move(*text);
    return std::string(std::get<std::string_view>(value_));
  }
  friend bool operator==(const CowText& a, std::string_view b) { return a.view() == b; }

 private:
  explicit CowText(std::string_view text) : value_(text) {}
  explicit CowText(std::string text) : value_(std::move(text)) {}
  std::variant<std::string_view, std::string> value_;
};

}  // namespace norvel_core
