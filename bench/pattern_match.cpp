// Matcher cost against parse cost: one call pattern is matched against every node of a large
// Python file and a large TypeScript file, and each file's parse is timed in the same run.
// Usage: bench-pattern_match [folder] [google-benchmark flags]
// Without a folder the two files are generated (deterministically, about 10,000 lines each);
// with one, its .py and .ts files are used instead, one benchmark set per file. Allocations
// are counted by replacing the global operator new: a candidate that fails should make none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "generated_sources.hpp"
#include "norvel-core/match_node.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/pattern.hpp"
#include "norvel-core/tree_sitter.hpp"

// Heap allocations made by this program so far (all threads).
std::atomic<std::uint64_t> g_allocations{0};

namespace {

using norvel_core::Node;
using norvel_language::SupportLang;

struct Subject {
  std::string name;
  SupportLang lang;
  std::string text;
  std::string call_pattern;
};

std::vector<Subject> subjects_from_folder(const std::filesystem::path& folder) {
  std::vector<Subject> subjects;
  // A folder that cannot be read yields no subjects, which the caller reports.
  std::error_code error;
  std::filesystem::recursive_directory_iterator entries(folder, error);
  for (const std::filesystem::recursive_directory_iterator end; !error && entries != end; entries.increment(error)) {
    const auto& entry = *entries;
    std::error_code not_a_file;
    if (!entry.is_regular_file(not_a_file)) continue;
    const auto lang = norvel_language::support_lang_from_path(entry.path().string());
    if (lang != SupportLang::Python && lang != SupportLang::TypeScript) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::is_valid_utf8(text)) continue;
    const bool python = *lang == SupportLang::Python;
    subjects.push_back(
        {entry.path().filename().string(), *lang, std::move(text), python ? "print($A)" : "console.log($A)"});
  }
  return subjects;
}

platform::Utf8View utf8(const std::string& text) { return *platform::Utf8View::validate(text); }

// One iteration parses the file, then (untimed) lists its nodes, then reads every node's kind
// (the floor of any matcher) and matches the pattern against every node with its kind. Parse
// and match alternate, so a busy machine slows both alike and their ratio stays meaningful.
void register_subject(const Subject& subject) {
  for (const std::string& text : {subject.call_pattern, std::string("$F($$$ARGS)")}) {
    const auto prepared = norvel_core::preprocess_pattern(subject.lang, text);
    auto pattern =
        std::make_shared<norvel_core::Pattern>(*norvel_core::build_pattern_for_lang(subject.lang, prepared.view()));
    const auto run = [&subject, pattern](benchmark::State& state) {
      using Clock = std::chrono::steady_clock;
      const norvel_core::MetaVarEnv empty;
      std::vector<Node> nodes;
      std::vector<std::uint16_t> kind_of;
      std::uint64_t failed = 0;
      std::uint64_t failed_allocations = 0;
      double parse_ns = 0;
      double floor_ns = 0;
      double match_ns = 0;
      std::size_t matches = 0;
      // one parse of its own, with the tree released inside the timed span
      const auto time_parse = [&subject] {
        const auto start = Clock::now();
        auto other = norvel_core::parse_text(utf8(subject.text), subject.lang);
        benchmark::DoNotOptimize(other);
        other = std::unexpected(norvel_core::ParseError::NoTree);
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      };
      (void)time_parse();  // warm-up
      std::size_t round = 0;
      for (auto _ : state) {
        // the tree the match leg walks; the timed parse runs before it in even rounds and after
        // it in odd ones, so neither leg always meets the warmer caches
        auto root = norvel_core::parse_text(utf8(subject.text), subject.lang);
        const bool parse_first = round++ % 2 == 0;
        if (parse_first) parse_ns += time_parse();
        nodes.clear();
        for (Node node : norvel_core::pre_order(root->root())) nodes.push_back(node);
        const auto floor_start = Clock::now();
        kind_of.clear();
        for (const Node& node : nodes) kind_of.push_back(node.kind_id());
        benchmark::DoNotOptimize(kind_of.data());
        const auto match_start = Clock::now();
        matches = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          norvel_core::EnvView env(empty);
          if (norvel_core::match_pattern(*pattern, nodes[i], kind_of[i], env)) ++matches;
        }
        const auto end = Clock::now();
        if (!parse_first) parse_ns += time_parse();
        // untimed: the allocations of the candidates that fail, one by one
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          if (pattern->root_kind() && kind_of[i] != *pattern->root_kind()) continue;
          norvel_core::EnvView env(empty);
          const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
          const bool matched = norvel_core::match_pattern(*pattern, nodes[i], kind_of[i], env).has_value();
          if (matched) continue;
          failed_allocations += g_allocations.load(std::memory_order_relaxed) - before;
          ++failed;
        }
        floor_ns += std::chrono::duration<double, std::nano>(match_start - floor_start).count();
        match_ns += std::chrono::duration<double, std::nano>(end - match_start).count();
      }
      const double iterations = static_cast<double>(state.iterations());
      const double node_count = static_cast<double>(nodes.size());
      state.counters["lines"] = static_cast<double>(std::count(subject.text.begin(), subject.text.end(), '\n'));
      state.counters["nodes"] = node_count;
      state.counters["matches"] = static_cast<double>(matches);
      state.counters["parse_ms"] = parse_ns / iterations / 1e6;
      state.counters["floor_ns_node"] = floor_ns / iterations / node_count;
      state.counters["match_ns_node"] = match_ns / iterations / node_count;
      state.counters["pct_of_parse"] = 100.0 * match_ns / parse_ns;
      state.counters["failed"] = static_cast<double>(failed) / iterations;
      state.counters["allocs_per_failed"] = failed == 0 ? 0.0 : static_cast<double>(failed_allocations) / failed;
    };
    benchmark::RegisterBenchmark(("Match/" + subject.name + "/" + text).c_str(), run)->Unit(benchmark::kMillisecond);
  }
}

// Collects the figures of each benchmark for the closing table.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  struct Row {
    std::string name;
    std::map<std::string, double> counters;
  };
  std::vector<Row> rows;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // with repetitions only the median stands for the benchmark
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(single || median)) continue;
      Row row{run.run_name.function_name, {}};
      for (const auto& [key, counter] : run.counters) row.counters[key] = counter.value;
      rows.push_back(std::move(row));
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Subject> subjects;
  if (argc > 2) {
    std::fprintf(stderr, "usage: bench-pattern_match [folder] [benchmark flags]\n");
    return 2;
  }
  if (argc == 2) {
    subjects = subjects_from_folder(argv[1]);
    if (subjects.empty()) {
      std::fprintf(stderr, "no .py or .ts file under %s\n", argv[1]);
      return 2;
    }
  } else {
    subjects.push_back({"generated.py", SupportLang::Python, bench_sources::generated_python(), "print($A)"});
    subjects.push_back(
        {"generated.ts", SupportLang::TypeScript, bench_sources::generated_typescript(), "console.log($A)"});
  }
  for (const Subject& subject : subjects) register_subject(subject);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // "over floor" is what matching adds to reading each node's kind, which a scan's own walk
  // already pays for; "of parse" compares the whole match loop with the parse.
  std::printf("\n%-36s %6s %7s %7s %8s %8s %8s %8s %8s %9s %9s\n", "benchmark", "lines", "nodes", "matches", "parse ms",
              "floor", "match", "over", "of parse", "over floor", "allocs per");
  std::printf("%-36s %6s %7s %7s %8s %8s %8s %8s %8s %9s %9s\n", "", "", "", "", "", "ns/node", "ns/node", "ns/node",
              "", "of parse", "failed");
  for (const auto& row : reporter.rows) {
    const auto& c = row.counters;
    const double over = c.at("match_ns_node") - c.at("floor_ns_node");
    const double parse_ns_node = c.at("parse_ms") * 1e6 / c.at("nodes");
    std::printf("%-36s %6.0f %7.0f %7.0f %8.2f %8.2f %8.2f %8.2f %7.2f%% %8.2f%% %9.3f\n", row.name.c_str(),
                c.at("lines"), c.at("nodes"), c.at("matches"), c.at("parse_ms"), c.at("floor_ns_node"),
                c.at("match_ns_node"), over, c.at("pct_of_parse"), 100.0 * over / parse_ns_node,
                c.at("allocs_per_failed"));
  }
  return 0;
}
