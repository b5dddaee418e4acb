// Replacement with `$` expansion. The replacement text is split into pieces once per call, so
// each match only copies text and looks up groups.
#include "platform/regex/replace.hpp"

#include <charconv>
#include <optional>
#include <variant>
#include <vector>

#include "platform/text/utf8.hpp"

namespace platform::regex {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A piece of the replacement: literal text, or the group it names (none for a group that
// does not exist, which expands to nothing).
using Piece = std::variant<std::string_view, std::optional<std::size_t>>;

std::optional<std::size_t> group_of(const Regex& regex, std::string_view name) {
  bool digits = true;
  for (char c : name) digits = digits && c >= '0' && c <= '9';
  if (!digits) return regex.group_index(name);
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  if (error != std::errc() || end != name.data() + name.size() || index > regex.group_count()) return std::nullopt;
  return index;
}

std::vector<Piece> split_replacement(const Regex& regex, std::string_view by) {
  std::vector<Piece> pieces;
  std::size_t literal_start = 0;
  std::size_t i = 0;
  auto flush_literal = [&](std::size_t end) {
    if (end > literal_start) pieces.emplace_back(by.substr(literal_start, end - literal_start));
  };
  while ((i = by.find('$', i)) != std::string_view::npos) {
    const std::size_t dollar = i;
    if (dollar + 1 < by.size() && by[dollar + 1] == '$') {
      flush_literal(dollar + 1);  // keeps one `$`
      literal_start = i = dollar + 2;
      continue;
    }
    std::size_t name_start = dollar + 1;
    std::size_t name_end = name_start;
    std::size_t after = name_start;
    if (name_start < by.size() && by[name_start] == '{') {
      const std::size_t close = by.find('}', name_start + 1);
      if (close == std::string_view::npos || close == name_start + 1) {
        i = dollar + 1;  // not a reference: the `$` stays literal
        continue;
      }
      name_start += 1;
      name_end = close;
      after = close + 1;
    } else {
      while (name_end < by.size() && is_name_char(by[name_end])) ++name_end;
      if (name_end == name_start) {
        i = dollar + 1;
        continue;
      }
      after = name_end;
    }
    flush_literal(dollar);
    pieces.emplace_back(group_of(regex, by.substr(name_start, name_end - name_start)));
    literal_start = i = after;
  }
  flush_literal(by.size());
  return pieces;
}

}  // namespace

std::string replace_all(const Regex& regex, std::string_view text, std::string_view by) {
  const bool expands = by.find('$') != std::string_view::npos;
  const std::vector<Piece> pieces = expands ? split_replacement(regex, by) : std::vector<Piece>{};
  std::string out;
  std::vector<Regex::GroupRange> groups;
  std::size_t copied = 0;  // the text before this has been written out
  std::size_t search = 0;
  std::optional<std::size_t> previous_end;
  bool replaced = false;
  while (search <= text.size()) {
    std::pair<std::size_t, std::size_t> match;
    if (expands) {
      if (!regex.captures(text, search, groups)) break;
      match = *groups[0];
    } else {
      auto found = regex.find(text, search);
      if (!found) break;
      match = *found;
    }
    const auto [begin, end] = match;
    if (begin == end && previous_end == begin) {
      // an empty match where the previous one ended: move on by one character
      if (begin >= text.size()) break;
      std::size_t next = begin;
      (void)next_code_point(text, next);
      search = next;
      continue;
    }
    out.append(text.substr(copied, begin - copied));
    if (!expands) {
      out.append(by);
    } else {
      for (const Piece& piece : pieces) {
        if (const auto* literal = std::get_if<std::string_view>(&piece)) {
          out.append(*literal);
        } else if (const auto& group = std::get<std::optional<std::size_t>>(piece); group && groups[*group]) {
          out.append(text.substr(groups[*group]->first, groups[*group]->second - groups[*group]->first));
        }
      }
    }
    replaced = true;
    copied = end;
    previous_end = end;
    search = end;
  }
  if (!replaced) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace platform::regex
