// The release history: reading history.toml, its checks, and a rule's added and since versions.
#include "zarvek-catalog/history.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_catalog;

// Fills in nothing but the id. The messages these tests expect name rules by id alone, so the
// other fields can keep their defaults.
LoadedRule loaded(std::string id) {
  LoadedRule rule;
  rule.rule.id = std::move(id);
  return rule;
}

// The whole catalog as far as these tests go: `a` and `b` are known, and any other name, such as
// `zz` below, is reported as not being a rule.
const std::vector<LoadedRule> kRules = {loaded("a"), loaded("b")};

// Writes one `[[event]]` table ending in a line feed, so calls can be joined with `+` to make a
// longer history in that order. The values are pasted in without escaping, so a quote or a
// backslash in them would change the TOML.
std::string event(const std::string& version, const std::string& rule, const std::string& status) {
  return "[[event]]\nversion = \"" + version + "\"\nrule = \"" + rule + "\"\nstatus = \"" + status + "\"\n";
}

struct Loaded {
  std::vector<Event> events;
  std::vector<std::string> messages;
};

// Runs load_history on one root file with this text and keeps the events beside the issue
// messages, in the order they were reported. The path of each issue is checked here, so the tests
// compare messages alone.
Loaded load(const std::string& text) {
  std::vector<CatalogIssue> issues;
  const std::vector<CatalogFile> files = {{"history.toml", text}};
  // load_history fills `issues` while `out` is being initialised, so the messages can only be
  // copied over afterwards.
  Loaded out{load_history(files, kRules, issues), {}};
  for (const auto& issue : issues) {
    EXPECT_EQ(issue.path, "history.toml");
    out.messages.push_back(issue.message);
  }
  return out;
}

TEST(History, NoFileOrOnlyCommentsGiveNoEvents) {
  std::vector<CatalogIssue> issues;
  EXPECT_TRUE(load_history({}, kRules, issues).empty());
  // The event is valid, so the empty result comes from the path: a history.toml inside a folder is
  // not taken for the history and raises no issue.
  const std::vector<CatalogFile> elsewhere = {{"fam/history.toml", event("0.1.0", "a", "stable")}};
  EXPECT_TRUE(load_history(elsewhere, kRules, issues).empty());
  EXPECT_TRUE(issues.empty());
  const Loaded comments = load("# what each release did\n# nobody edits this\n");
  EXPECT_TRUE(comments.events.empty());
  EXPECT_TRUE(comments.messages.empty());
}

TEST(History, DocumentsThatDoNotReadGiveOneIssueAndNoEvents) {
  // The first text holds a complete event before the one that lacks `status`, and still no event
  // comes back: one entry that cannot be read drops the whole document.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {event("0.1.0", "a", "stable") + "[[event]]\nversion = \"0.1.0\"\nrule = \"a\"\n", "missing field `status`"},
      {"release = 1\n", "unknown field `release`, expected `event`"},
      {"[[event]]\nversion = \"0.1.0\"\nrule = \"a\"\nstatus = \"stable\"\nwhen = 1\n",
       "unknown field `when`, expected one of `version`, `rule`, `status`"},
      {"[[event]]\nversion = 1\n", "invalid type: integer `1`, expected a string"},
      {"[[event]]\nstatus = \"gone\"\n",
       "unknown variant `gone`, expected one of `preview`, `stable`, `deprecated`, `removed`"},
      {"event = 1\n", "invalid type: integer `1`, expected a sequence"},
      {"event = [\"x\"]\n", "invalid type: string \"x\", expected struct Event"},
  };
  for (const auto& [text, message] : cases) {
    const Loaded result = load(text);
    EXPECT_TRUE(result.events.empty()) << text;
    EXPECT_EQ(result.messages, std::vector<std::string>{message}) << text;
  }
  // Broken TOML syntax, unlike the cases above, is checked by the number of issues and not by
  // wording.
  EXPECT_EQ(load("[[event]\n").messages.size(), 1u);
}

TEST(History, EventChecks) {
  struct Case {
    std::string text;
    std::vector<std::string> messages;
  };
  // Versions compare number by number. In the first case 0.8.0 comes before 0.10.0 because 8 < 10,
  // while a comparison as text would put `0.10.0` first and report an issue.
  const std::vector<Case> cases = {
      {event("0.8.0", "a", "preview") + event("0.8.0", "b", "preview") + event("0.10.0", "a", "stable"), {}},
      {event("00.010.0", "a", "stable") + event("0.10.0", "b", "stable"), {}},  // leading zeros
      {event("0.10.0", "a", "stable") + event("0.8.0", "b", "stable"),
       {"version `0.8.0` is older than `0.10.0`, the one of the event before: events are appended in release order"}},
      {event("0.1", "a", "stable"), {"version `0.1` must look like `0.1.0`"}},
      {event("0.1.0.0", "a", "stable"), {"version `0.1.0.0` must look like `0.1.0`"}},
      {event("v0.1.0", "a", "stable"), {"version `v0.1.0` must look like `0.1.0`"}},
      {event("0..1", "a", "stable"), {"version `0..1` must look like `0.1.0`"}},
      {event("0.x.1", "a", "stable"), {"version `0.x.1` must look like `0.1.0`"}},
      {event("0.1.+1", "a", "stable"), {"version `0.1.+1` must look like `0.1.0`"}},
      {event("0.1.99999999999999999999", "a", "stable"), {"version `0.1.99999999999999999999` must look like `0.1.0`"}},
      // after a malformed version the next event is compared with the last well-formed one
      {event("0.9.0", "a", "preview") + event("bad", "b", "stable") + event("0.8.0", "b", "stable"),
       {"version `bad` must look like `0.1.0`",
        "version `0.8.0` is older than `0.9.0`, the one of the event before: events are appended in release order"}},
      {event("0.1.0", "a", "stable") + event("0.8.0", "a", "stable"),
       {"`a` is already Stable in `0.8.0`: an event has to change its status"}},
      {event("0.1.0", "a", "stable") + event("0.1.0", "b", "stable"), {}},
      // an unknown rule still goes through the version and status checks
      {event("0.2.0", "zz", "removed") + event("0.1.0", "zz", "removed"),
       {"`zz` is not a rule of the catalog", "`zz` is not a rule of the catalog",
        "version `0.1.0` is older than `0.2.0`, the one of the event before: events are appended in release order",
        "`zz` is already Removed in `0.1.0`: an event has to change its status"}},
  };
  for (const auto& c : cases) {
    const Loaded result = load(c.text);
    EXPECT_EQ(result.messages, c.messages) << c.text;
    // Every event written by event() brings exactly two `[`, so half their count is the number of
    // events: two events give 4 / 2 = 2. A case whose values held a `[` would break this sum.
    EXPECT_EQ(result.events.size(), static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '[')) / 2)
        << "events with problems are kept: " << c.text;
  }
}

TEST(History, AddedAndSince) {
  Catalog catalog;
  // The catalog is filled by hand, so the order check of load_history does not run and 0.9.0 may
  // follow 0.10.0. The event of `b` must not leak into the versions of `a`.
  catalog.events = {{"0.8.0", "a", Status::Preview}, {"0.10.0", "a", Status::Stable}, {"0.9.0", "b", Status::Stable}};
  Rule a;
  a.id = "a";
  a.status = Status::Stable;
  // `added` comes from the first event of the rule, 0.8.0, and `since` from the event that carries
  // the rule's present status, here Stable in 0.10.0.
  HistoryVersions versions = rule_history_versions(catalog, a);
  EXPECT_EQ(versions.added, "0.8.0");
  EXPECT_EQ(versions.since, "0.10.0");
  a.status = Status::Preview;
  EXPECT_EQ(rule_history_versions(catalog, a).since, "0.8.0");
  // No event gives `a` the status Deprecated, so `since` stays empty while `added` is still known.
  a.status = Status::Deprecated;
  versions = rule_history_versions(catalog, a);
  EXPECT_EQ(versions.added, "0.8.0");
  EXPECT_FALSE(versions.since.has_value());
  // A rule without events has neither version, and this is no error.
  Rule unknown;
  unknown.id = "c";
  versions = rule_history_versions(catalog, unknown);
  EXPECT_FALSE(versions.added || versions.since);
}

}  // namespace
