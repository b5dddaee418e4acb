// Reading and checking history.toml, and the versions of a rule's history.
#include "zarvek-catalog/history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>

#include "platform/reader/messages.hpp"
#include "platform/toml/parse.hpp"
#include "platform/toml/record.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::field;
using platform::reader::one_line;
using platform::reader::Presence;
using platform::toml::TomlValue;

using Version = std::array<std::uint64_t, 3>;

// Reads the events of history.toml, checks them against the loaded rules, and finds the versions
// that matter to one rule. The text is parsed as TOML and mapped onto events through field tables;
// the checks then walk the events in file order. Events are returned even when a check reports
// them, while a missing or unreadable document gives an empty list. The version lookup works on
// the events of a finished catalog and relies on their order.
const platform::reader::RecordShape<Event, TomlValue>& event_shape() {
  static const platform::reader::RecordShape<Event, TomlValue> shape{
      "struct Event",
      {{"version", field(&Event::version, platform::toml::read_toml_string), Presence::Required},
       {"rule", field(&Event::rule, platform::toml::read_toml_string), Presence::Required},
       {"status", field(&Event::status, read_value_name<Status>), Presence::Required}}};
  return shape;
}

platform::toml::TomlRead<Event> read_event(const TomlValue& value) {
  return platform::reader::read_record(value, event_shape());
}

// The document: a list of events under `event`.
struct History {
  std::vector<Event> events;
};

platform::toml::TomlRead<std::vector<Event>> read_events(const TomlValue& value) {
  return platform::reader::read_sequence(value, read_event);
}

const platform::reader::RecordShape<History, TomlValue>& history_shape() {
  static const platform::reader::RecordShape<History, TomlValue> shape{
      "a map", {{"event", field(&History::events, read_events)}}};
  return shape;
}

// The events of the document, or its first problem.
std::expected<std::vector<Event>, platform::ReadError> read_history(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(root.error());
  auto history = platform::reader::read_record(*root, history_shape());
  if (!history) return std::unexpected(std::move(history.error()));
  return std::move(history->events);
}

// Three decimal numbers separated by "."; leading zeros allowed, nothing else.
std::optional<Version> parse_version(std::string_view text) {
  Version version{};
  std::size_t piece = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    // Refusing a fourth piece here keeps the index into `version` in range. The empty test catches
    // an empty text, `1..2` and a dot at the end, as in `0.1.`.
    if (piece == version.size() || digits.empty()) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version[piece]);
    // Digits alone are not enough: a number too large for 64 bits is refused here instead of being
    // cut off.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    ++piece;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // Too few pieces: `0.1` leaves the loop with `piece` at 2.
  if (piece != version.size()) return std::nullopt;
  return version;
}

}  // namespace

std::vector<Event> load_history(std::span<const CatalogFile> files, std::span<const LoadedRule> rules,
                                std::vector<CatalogIssue>& issues) {
  const auto file =
      std::find_if(files.begin(), files.end(), [](const CatalogFile& f) { return f.path == HISTORY_FILE; });
  if (file == files.end()) return {};
  const auto add = [&](std::string message) { issues.push_back({std::string(HISTORY_FILE), std::move(message)}); };
  auto events = read_history(file->text);
  if (!events) {
    issues.push_back({std::string(HISTORY_FILE), std::move(events.error().message), events.error().position});
    return {};
  }
  // This and the map below hold views into the strings of `events`, so the list must not be
  // changed or moved before the loop ends.
  std::optional<std::pair<Version, std::string_view>> last_version;
  std::map<std::string_view, Status> latest_status;
  for (const Event& event : *events) {
    const bool known =
        std::any_of(rules.begin(), rules.end(), [&](const LoadedRule& r) { return r.rule.id == event.rule; });
    // An unknown rule doesn't end the checks of its event; version order and repeated status are
    // still looked at.
    if (!known) add(fmt::format("`{}` is not a rule of the catalog", one_line(event.rule)));
    const auto version = parse_version(event.version);
    if (!version) {
      add(fmt::format("version `{}` must look like `0.1.0`", one_line(event.version)));
      // The event is left out of the order and status tracking, so the next one is compared with
      // the last event that had a readable version.
      continue;
    }
    // Compares numbers from left to right, so `0.10.0` is newer than `0.9.0`. Equal versions pass,
    // which lets one release hold several events.
    if (last_version && *version < last_version->first) {
      add(fmt::format(
          "version `{}` is older than `{}`, the one of the event before: events are appended in release order",
          one_line(event.version), one_line(last_version->second)));
    }
    // Updated even after an order problem, so each event is compared with its neighbour and not
    // with the newest so far: 0.3.0, 0.1.0, 0.2.0 gives one issue, for 0.1.0.
    last_version = std::pair{*version, std::string_view(event.version)};
    const auto previous = latest_status.find(event.rule);
    if (previous != latest_status.end() && previous->second == event.status) {
      add(fmt::format("`{}` is already {} in `{}`: an event has to change its status", one_line(event.rule),
                      status_display_name(event.status), one_line(event.version)));
    }
    latest_status.insert_or_assign(event.rule, event.status);
  }
  return std::move(*events);
}

// Takes the first event of the rule for `added` and the last one with its present status for
// `since`. If a rule gets its present status in 0.1.0, another in 0.2.0 and the present one again
// in 0.3.0, the result is 0.1.0 and 0.3.0. Without a matching event the field keeps its initial
// value.
HistoryVersions rule_history_versions(const Catalog& catalog, const Rule& rule) {
  HistoryVersions versions;
  for (const Event& event : catalog.events) {
    if (event.rule != rule.id) continue;
    if (!versions.added) versions.added = event.version;
    if (event.status == rule.status) versions.since = event.version;
  }
  return versions;
}

}  // namespace zarvek_catalog
