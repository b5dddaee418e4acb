// Scanning real trees with structural rule sets, against the floor measured in the same run: a
// whole parse of every file of the corpus (with a grammar) on as many threads. Each leg is one
// rule set with one set of switches over one corpus; each round runs every leg's floor and then
// its scan, legs interleaved, and the medians of the rounds are reported (only ratios mean
// something on a shared machine). Also measured: the prefilter alone (every rule's requirement
// tested on every file, as a scan tests them) against the same floor, in wall and processor
// time, and, for legs without the prefilter, a parse and a walk over every node (the least that
// a scan visiting every node costs).
//
// Corpora: $ZARVEK_CORPUS/{py,ts,mixed} as the corpus script makes them (default /work/corpus);
// a missing corpus skips its legs. Rule sets: "default" (the norvel implementations of the
// built-in rules enabled by default, with their catalog prefilters, as a default lint run loads
// them), "all" (every built-in norvel implementation), "console" (one TypeScript rule
// `console.$M($$$)`). Paths handed to the scan are relative to the corpus root, as the lint
// engine hands paths relative to the project root.
//
// Usage: bench-norvel_scan [THREADS...]   (default: 1 and every available processor)
// Env: ROUNDS (default 3), LEGS (comma-separated leg names; default all)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "clock_seconds.hpp"

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/pool/worker_pool.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/rule_loading.hpp"
#include "zarvek-norvel/scan.hpp"

namespace {

using norvel_language::SupportLang;
using Clock = std::chrono::steady_clock;

struct SourceFile {
  std::string path;  // relative to the corpus root
  SupportLang lang;
  std::string text;
};

using Corpus = std::vector<SourceFile>;

std::filesystem::path corpora_root() {
  if (const char* root = std::getenv("ZARVEK_CORPUS")) return root;
  return "/work/corpus";
}

std::optional<Corpus> load_corpus(const std::string& name) {
  const std::filesystem::path folder = corpora_root() / name;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  Corpus files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string path = std::filesystem::relative(it->path(), folder, error).generic_string();
    const auto lang = norvel_language::support_lang_from_path(path);
    if (!lang || !norvel_language::has_grammar(*lang)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::is_valid_utf8(text)) continue;
    files.push_back({path, *lang, std::move(text)});
  }
  // biggest first: the pool starts the tasks of low indices first
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.text.size() > b.text.size(); });
  return files;
}

std::size_t total_bytes(const Corpus& files) {
  std::size_t bytes = 0;
  for (const SourceFile& file : files) bytes += file.text.size();
  return bytes;
}

// The texts of the built-in norvel implementations, with their rule's catalog prefilter.
struct RuleText {
  std::string text;
  std::optional<std::string> prefilter;
};

std::vector<RuleText> builtin_rule_texts(bool default_only) {
  auto catalog = zarvek_catalog::builtin_catalog();
  if (!catalog) {
    fmt::print(stderr, "bench-norvel_scan: {}\n", catalog.error().display());
    std::exit(2);
  }
  std::vector<RuleText> texts;
  for (const zarvek_catalog::Rule& rule : catalog->rules) {
    if (default_only && !(rule.default_enabled && rule.status == zarvek_catalog::Status::Stable)) continue;
    for (const zarvek_catalog::Implementation& implementation : rule.implementations) {
      if (implementation.kind != zarvek_catalog::ImplementationKind::Norvel || !implementation.file_text) continue;
      texts.push_back(RuleText{*implementation.file_text, rule.prefilter});
    }
  }
  return texts;
}

std::vector<RuleText> console_rule_texts() {
  return {RuleText{"id: console\nlanguage: typescript\nmessage: console.$M\nrule: {pattern: 'console.$M($$$)'}\n",
                   std::nullopt}};
}

zarvek_norvel::NorvelRuleSet rule_set(const std::vector<RuleText>& texts, zarvek_norvel::ScanSwitches switches) {
  std::vector<zarvek_norvel::CompiledNorvelRule> rules;
  for (const RuleText& text : texts) {
    auto loaded = zarvek_norvel::load_norvel_rules(text.text);
    if (!loaded) {
      fmt::print(stderr, "bench-norvel_scan: {}\n", loaded.error().display());
      std::exit(2);
    }
    for (auto& rule : *loaded) {
      if (text.prefilter)
        rule.prefilter_override = zarvek_norvel::PrefilterNode{zarvek_norvel::PrefilterNode::Regex{*text.prefilter}};
      rules.push_back(std::move(rule));
    }
  }
  return zarvek_norvel::build_norvel_rule_set(std::move(rules), switches);
}

double seconds_since(Clock::time_point started) {
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// The processor time of every thread of the process: on a busy machine it moves less than the
// wall clock with what else runs, so a ratio of two of them compares the work itself.
double processor_seconds() { return bench_clock::clock_seconds(CLOCK_PROCESS_CPUTIME_ID); }

// A span measured both ways.
struct Took {
  double wall = 0;
  double processor = 0;
};

class Stopwatch {
 public:
  Took took() const { return Took{seconds_since(wall_), processor_seconds() - processor_}; }

 private:
  Clock::time_point wall_ = Clock::now();
  double processor_ = processor_seconds();
};

Took floor_took(const Corpus& files, const platform::WorkerPool& pool) {
  const Stopwatch stopwatch;
  pool.for_each_index(files.size(), [&](std::size_t index, std::size_t) {
    const SourceFile& file = files[index];
    const auto parsed = zarvek_norvel::parse_source(file.lang, *platform::Utf8View::validate(file.text), {});
    if (!parsed) std::abort();
  });
  return stopwatch.took();
}

// The parse of every file and a pre-order walk over all its nodes, reading each one's kind: what
// a scan that visits every node cannot go below.
double walk_seconds(const Corpus& files, const platform::WorkerPool& pool) {
  std::vector<std::uint64_t> kinds(pool.thread_count(), 0);
  const auto started = Clock::now();
  pool.for_each_index(files.size(), [&](std::size_t index, std::size_t slot) {
    const SourceFile& file = files[index];
    const auto parsed = zarvek_norvel::parse_source(file.lang, *platform::Utf8View::validate(file.text), {});
    if (!parsed) std::abort();
    for (const norvel_core::Node node : norvel_core::pre_order(parsed->root.root())) kinds[slot] += node.kind_id();
  });
  const double seconds = seconds_since(started);
  std::uint64_t sum = 0;
  for (const std::uint64_t n : kinds) sum += n;
  if (sum == static_cast<std::uint64_t>(-1)) std::abort();  // keeps the walk from being optimised away
  return seconds;
}

// The prefilter alone: each rule of a file's group that its globs leave in, tested as the scan
// tests it, with one probe per file.
Took prefilter_took(const Corpus& files, const zarvek_norvel::NorvelRuleSet& set, const platform::WorkerPool& pool) {
  std::vector<std::size_t> enabled(pool.thread_count(), 0);
  const Stopwatch stopwatch;
  pool.for_each_index(files.size(), [&](std::size_t index, std::size_t slot) {
    const SourceFile& file = files[index];
    const zarvek_norvel::LanguageGroup* group = set.group_for_language(file.lang);
    if (group == nullptr) return;
    zarvek_norvel::PrefilterProbe probe(set.tables, group->chain_matcher ? &*group->chain_matcher : nullptr, file.text);
    for (const std::size_t i : group->rule_indices) {
      if (!set.rules[i].runs_on_path(file.path)) continue;
      enabled[slot] += zarvek_norvel::prefilter_matches(set.rules[i].requirement, probe) ? 1 : 0;
    }
  });
  const Took took = stopwatch.took();
  std::size_t sum = 0;
  for (const std::size_t n : enabled) sum += n;
  if (sum == static_cast<std::size_t>(-1)) std::abort();  // keeps the tests from being optimised away
  return took;
}

struct Leg {
  std::string name;
  std::string corpus;
  std::vector<RuleText> (*texts)();
  zarvek_norvel::ScanSwitches switches;
};

struct Run {
  Took floor;
  double scan = 0;
  Took prefilter;
  double walk = 0;  // measured for legs without prefilter, which visit every node
  std::size_t findings = 0;
  std::uint64_t files_parsed = 0, files_skipped = 0, region_files = 0, fallbacks = 0, suspects = 0, skip_walks = 0;
  std::uint64_t bytes_parsed = 0, bytes_past = 0;
  std::string always_true;
};

Run run_leg(const Leg& leg, const Corpus& files, const platform::WorkerPool& pool) {
  Run run;
  const auto set = rule_set(leg.texts(), leg.switches);
  run.floor = floor_took(files, pool);
  std::vector<std::size_t> found(pool.thread_count(), 0);
  const auto started = Clock::now();
  pool.for_each_index(files.size(), [&](std::size_t index, std::size_t slot) {
    const SourceFile& file = files[index];
    found[slot] += zarvek_norvel::scan_file(set, file.path, *platform::Utf8View::validate(file.text)).size();
  });
  run.scan = seconds_since(started);
  for (const std::size_t n : found) run.findings += n;
  const auto set_for_prefilter = rule_set(leg.texts(), leg.switches);
  run.prefilter = prefilter_took(files, set_for_prefilter, pool);
  if (!leg.switches.prefilter) run.walk = walk_seconds(files, pool);
  const auto& c = set.counters();
  run.files_parsed = c.files_parsed.load();
  run.files_skipped = c.files_skipped.load();
  run.region_files = c.region_files.load();
  run.fallbacks = c.region_fallbacks.load();
  run.suspects = c.region_suspects.load();
  run.skip_walks = c.subtree_skip_files.load();
  run.bytes_parsed = c.bytes_parsed.load();
  run.bytes_past = c.bytes_past_prefilter.load();
  for (const auto& group : set.groups) {
    run.always_true += fmt::format("{}{}={}/{}", run.always_true.empty() ? "" : ",",
                                   norvel_language::support_lang_name(group.language),
                                   zarvek_norvel::always_true_rules(set, group), group.rule_indices.size());
  }
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> thread_counts;
  for (int i = 1; i < argc; ++i) thread_counts.push_back(std::strtoull(argv[i], nullptr, 10));
  if (thread_counts.empty()) thread_counts = {1, platform::available_processors()};
  const int rounds = std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 3;
  const std::string wanted = std::getenv("LEGS") ? std::getenv("LEGS") : "";

  const zarvek_norvel::ScanSwitches on{};
  const zarvek_norvel::ScanSwitches no_prefilter{.prefilter = false, .regions = true, .subtree_skipping = true};
  const auto builtin_default = [] { return builtin_rule_texts(true); };
  const auto builtin_all = [] { return builtin_rule_texts(false); };
  std::vector<Leg> legs = {
      {"py-default", "py", +builtin_default, on}, {"py-no-prefilter", "py", +builtin_default, no_prefilter},
      {"py-all", "py", +builtin_all, on},         {"ts-console", "ts", console_rule_texts, on},
      {"ts-default", "ts", +builtin_default, on}, {"mixed-default", "mixed", +builtin_default, on},
  };
  if (!wanted.empty()) {
    std::erase_if(legs,
                  [&](const Leg& leg) { return ("," + wanted + ",").find("," + leg.name + ",") == std::string::npos; });
  }
  std::map<std::string, Corpus> corpora;
  for (const Leg& leg : legs) {
    if (corpora.contains(leg.corpus)) continue;
    if (auto loaded = load_corpus(leg.corpus)) {
      fmt::print("corpus {}: {} files, {:.1f} MB\n", leg.corpus, loaded->size(), total_bytes(*loaded) / 1e6);
      corpora.emplace(leg.corpus, std::move(*loaded));
    } else {
      fmt::print("corpus {}: missing under {}, its legs are skipped\n", leg.corpus, corpora_root().string());
    }
  }
  std::erase_if(legs, [&](const Leg& leg) { return !corpora.contains(leg.corpus); });

  for (const std::size_t threads : thread_counts) {
    const platform::WorkerPool pool(threads);
    std::map<std::string, std::vector<Run>> runs;
    for (int round = 0; round < rounds; ++round) {
      for (const Leg& leg : legs) runs[leg.name].push_back(run_leg(leg, corpora.at(leg.corpus), pool));
    }
    fmt::print("\nthreads {} (medians of {} rounds)\n", threads, rounds);
    fmt::print("{:<16} {:>7} {:>7} {:>9} {:>9} {:>7} {:>7} {:>7} {:>8} {:>6} {:>6} {:>7} {:>9}  {}\n", "leg", "scan/fl",
               "walk/fl", "prefl/fl", "pf/fl cpu", "parsed", "skipped", "regions", "fallback", "suspct", "skipw",
               "b.parse", "findings", "always-true/rules");
    for (const Leg& leg : legs) {
      const std::vector<Run>& legs_runs = runs[leg.name];
      std::vector<double> ratios, prefilter_ratios, prefilter_processor_ratios, walk_ratios;
      for (const Run& run : legs_runs) {
        ratios.push_back(run.scan / run.floor.wall);
        prefilter_ratios.push_back(run.prefilter.wall / run.floor.wall);
        prefilter_processor_ratios.push_back(run.prefilter.processor / run.floor.processor);
        walk_ratios.push_back(run.walk / run.floor.wall);
      }
      const std::string walk = leg.switches.prefilter ? "-" : fmt::format("{:.3f}", median(walk_ratios));
      const Run& last = legs_runs.back();
      const double share = last.bytes_past > 0 ? static_cast<double>(last.bytes_parsed) / last.bytes_past : 0;
      fmt::print("{:<16} {:>7.3f} {:>7} {:>9.4f} {:>9.4f} {:>7} {:>7} {:>7} {:>8} {:>6} {:>6} {:>7.3f} {:>9}  {}\n",
                 leg.name, median(ratios), walk, median(prefilter_ratios), median(prefilter_processor_ratios),
                 last.files_parsed, last.files_skipped, last.region_files, last.fallbacks, last.suspects,
                 last.skip_walks, share, last.findings, last.always_true);
    }
  }
  fmt::print(
      "\nscan/fl: scan time / whole parse of every file; walk/fl: that parse and a walk over every node / the "
      "parse (legs without prefilter); prefl/fl: prefilter alone / the same floor (the corpus's "
      "bytes are the same, so it is also the ratio of costs per MB); pf/fl cpu: the same in processor time of "
      "all threads, which a busy machine disturbs less; b.parse: bytes parsed / bytes past the "
      "prefilter\n");
  return 0;
}
