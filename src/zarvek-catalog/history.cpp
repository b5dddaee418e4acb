// Reading and checking history.toml, and the versions of a rule's history.
#include "zarvek-catalog/history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>

#include "platform/toml/parse.hpp"
#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

namespace {

using platform::toml::TomlRead;
using platform::toml::TomlValue;

constexpr std::array<std::string_view, 1> kDocumentFields{"event"};
constexpr std::array<std::string_view, 3> kEventFields{"version", "rule", "status"};

using Version = std::array<std::uint64_t, 3>;

TomlRead<Event> read_event(const TomlValue& value) {
  Event event;
  const auto given = platform::toml::read_toml_fields(
      value, "struct Event", kEventFields, [&](std::size_t field, const TomlValue& item) -> FieldRead {
        switch (field) {
          case 0: return store(event.version, platform::toml::read_toml_string(item));
          case 1: return store(event.rule, platform::toml::read_toml_string(item));
          default: return store(event.status, read_value_name<Status>(item));
        }
      });
  if (!given) return std::unexpected(given.error());
  if (auto required = platform::toml::require_toml_fields(value, *given, kEventFields, kEventFields); !required) {
    return std::unexpected(required.error());
  }
  return event;
}

// The events of the document, or the message of its first problem.
std::expected<std::vector<Event>, std::string> read_history(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(root.error().message);
  std::vector<Event> events;
  const auto given =
      platform::toml::read_toml_fields(*root, "a map", kDocumentFields, [&](std::size_t, const TomlValue& item) {
        return store(events, read_list<Event>(item, read_event));
      });
  if (!given) return std::unexpected(given.error().message);
  return events;
}

// Three decimal numbers separated by "."; leading zeros allowed, nothing else.
std::optional<Version> parse_version(std::string_view text) {
  Version version{};
  std::size_t piece = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    if (piece == version.size() || digits.empty()) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version[piece]);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    ++piece;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (piece != version.size()) return std::nullopt;
  return version;
}

}  // namespace

std::vector<Event> load_history(std::span<const CatalogFile> files, std::span<const LoadedRule> rules,
                                std::vector<CatalogIssue>& issues) {
  const auto file = std::find_if(files.begin(), files.end(), [](const CatalogFile& f) { return f.path == HISTORY_FILE; });
  if (file == files.end()) return {};
  const auto add = [&](std::string message) { issues.push_back({std::string(HISTORY_FILE), std::move(message)}); };
  auto events = read_history(file->text);
  if (!events) {
    add(std::move(events.error()));
    return {};
  }
  std::optional<std::pair<Version, std::string_view>> last_version;
  std::map<std::string_view, Status> latest_status;
  for (const Event& event : *events) {
    const bool known = std::any_of(rules.begin(), rules.end(), [&](const LoadedRule& r) { return r.rule.id == event.rule; });
    if (!known) add(fmt::format("`{}` is not a rule of the catalog", event.rule));
    const auto version = parse_version(event.version);
    if (!version) {
      add(fmt::format("version `{}` must look like `0.1.0`", event.version));
      continue;
    }
    if (last_version && *version < last_version->first) {
      add(fmt::format("version `{}` is older than `{}`, the one of the event before: events are appended in release order",
                      event.version, last_version->second));
    }
    last_version = std::pair{*version, std::string_view(event.version)};
    const auto previous = latest_status.find(event.rule);
    if (previous != latest_status.end() && previous->second == event.status) {
      add(fmt::format("`{}` is already {} in `{}`: an event has to change its status", event.rule,
                      status_display_name(event.status), event.version));
    }
    latest_status.insert_or_assign(event.rule, event.status);
  }
  return std::move(*events);
}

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
