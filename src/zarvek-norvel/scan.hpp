// Scanning one file with a rule set (`scan_file`): the file's language group, the rules its globs
// and prefilter leave enabled, the hit positions of their requirements, a whole or region parse
// with the thread's parser, a full or subtree-skipping walk, and a `NorvelFinding` per match.
//
// Called on many threads at once with one shared set; a call changes nothing of the set but its
// atomic counters. Scanning never fails: whatever prevents a shortcut falls back to the whole
// parse and the full walk, and a file without language, group or tree yields no findings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-config/match_recursion.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/rule_set.hpp"

namespace zarvek_norvel {

struct NorvelFinding {
  std::string rule_id;
  std::string message;        // the rule's message with the match's variables filled in
  std::string_view severity;  // "hint", "info", "warning" or "error"
  std::size_t start = 0;      // byte offsets of the matched node
  std::size_t end = 0;
  friend bool operator==(const NorvelFinding&, const NorvelFinding&) = default;
};

// A rule whose match on a node stopped (a utility that reaches itself through a relational rule
// and comes back to where it is already matching, match_rule.hpp). The rule gives no finding for
// that node and goes on with the rest of the file; the caller should say so.
struct StoppedMatch {
  std::string rule_id;
  std::size_t start = 0;  // byte offset of the node
  norvel_config::MatchStop reason = norvel_config::MatchStop::Cycle;
  friend bool operator==(const StoppedMatch&, const StoppedMatch&) = default;
};

// What the scan of a file could not do, for the caller to report.
struct ScanShortfalls {
  // Why the parse of the file was stopped, when it was: it did more work than its budget allows
  // (`OverBudget`: a text on which the parser's error recovery or a grammar's scanner runs away),
  // or a scanner state could not be kept (`ScannerStateLost`: nesting or a name past what the
  // scanner holds), or the system refused memory to the parse, the recording of its tree or the
  // matching of the rules on it (`OutOfMemory`). No rule was matched on the file then.
  std::optional<norvel_core::ParseError> parse_stopped;
  // Matches that stopped, in walk order of their nodes.
  std::vector<StoppedMatch> stopped_matches;
};

// `path` selects the language by its extension and is matched unchanged against the rules'
// `files` and `ignores` globs. The lint engine passes the path relative to the project root (the
// path its catalog globs see), so a run started in a subfolder gives the same findings. Findings
// come in walk order of their nodes, then rule index. What the scan could not do is set in
// `shortfalls`, when it is given.
// A parse is bounded by its budget and stopped when a scanner state is lost: a region parse that
// was stopped falls back to the whole parse, and a whole parse that was stopped leaves the file
// without findings. Where the system refuses memory to locating the hits or choosing the regions,
// the file is parsed whole as where they give up; where it refuses it to the whole parse or to the
// walk of the tree, the file is left without findings. With `kept` (an editor buffer's tree), a
// whole tree of an earlier version of the buffer is edited into the tree of `text` instead of
// parsing anew, and a whole tree of `text` is kept there for the next version; the findings and
// shortfalls are the same as without (an edit that was stopped is parsed anew, as the command line
// parses it).
std::vector<NorvelFinding> scan_file(const NorvelRuleSet& set, std::string_view path, platform::Utf8View text,
                                     ScanShortfalls* shortfalls = nullptr, KeptTree* kept = nullptr);

}  // namespace zarvek_norvel
