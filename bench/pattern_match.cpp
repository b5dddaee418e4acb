// Matcher cost against parse cost, as a scan pays it: a scan reaches the nodes of a file with
// one cursor walk and hands each node, with the kind the walk read, to the matcher. One call
// pattern is matched against every node of a large Python file and a large TypeScript file.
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

// Visits every node of the tree in pre-order with its kind, read once, as a scan's walk does.
template <class Visit>
void walk_tree(const Node& root, Visit&& visit) {
  norvel_core::TreeCursor cursor(root);
  while (true) {
    const Node node = cursor.current();
    visit(node, node.kind_id());
    if (cursor.goto_first_child()) continue;
    while (!cursor.goto_next_sibling()) {
      if (!cursor.goto_parent()) return;
    }
  }
}

// One iteration parses the file (the timed parse builds and releases a tree of its own), walks
// the tree reading each node's kind (what any scan pays, with or without rules) and walks it
// again matching the pattern against every node: what matching costs is the second walk less
// the first. The legs run in the order parse, walk, match in even rounds and match, walk,
// parse in odd ones, so each walk meets the tree first as often as second and a busy machine
// slows every leg alike.
void register_subject(const Subject& subject) {
  for (const std::string& text : {subject.call_pattern, std::string("$F($$$ARGS)")}) {
    const auto prepared = norvel_core::preprocess_pattern(subject.lang, text);
    auto pattern =
        std::make_shared<norvel_core::Pattern>(*norvel_core::build_pattern_for_lang(subject.lang, prepared.view()));
    const auto run = [&subject, pattern](benchmark::State& state) {
      using Clock = std::chrono::steady_clock;
      const norvel_core::MetaVarEnv empty;
      std::size_t nodes = 0;
      std::size_t matches = 0;
      std::uint64_t failed = 0;
      std::uint64_t failed_allocations = 0;
      double parse_ns = 0;
      double walk_ns = 0;
      double match_ns = 0;
      const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      };
      const auto time_parse = [&] {
        const auto start = Clock::now();
        auto other = norvel_core::parse_text(utf8(subject.text), subject.lang);
        benchmark::DoNotOptimize(other);
        other = std::unexpected(norvel_core::ParseError::NoTree);
        parse_ns += since(start);
      };
      (void)norvel_core::parse_text(utf8(subject.text), subject.lang);  // warm-up
      std::size_t round = 0;
      for (auto _ : state) {
        const auto root = norvel_core::parse_text(utf8(subject.text), subject.lang);
        const auto time_walk = [&] {
          const auto start = Clock::now();
          std::uint64_t kinds = 0;
          nodes = 0;
          walk_tree(root->root(), [&](const Node&, std::uint16_t kind) {
            kinds += kind;
            ++nodes;
          });
          benchmark::DoNotOptimize(kinds);
          walk_ns += since(start);
        };
        const auto time_match = [&] {
          const auto start = Clock::now();
          matches = 0;
          walk_tree(root->root(), [&](const Node& node, std::uint16_t kind) {
            norvel_core::EnvView env(empty);
            if (norvel_core::match_pattern(*pattern, node, kind, env)) ++matches;
          });
          match_ns += since(start);
        };
        if (round++ % 2 == 0) {
          time_parse();
          time_walk();
          time_match();
        } else {
          time_match();
          time_walk();
          time_parse();
        }
        // untimed: the allocations of the candidates that fail, one by one
        walk_tree(root->root(), [&](const Node& node, std::uint16_t kind) {
          if (pattern->root_kind() && kind != *pattern->root_kind()) return;
          norvel_core::EnvView env(empty);
          const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
          if (norvel_core::match_pattern(*pattern, node, kind, env)) return;
          failed_allocations += g_allocations.load(std::memory_order_relaxed) - before;
          ++failed;
        });
      }
      const double iterations = static_cast<double>(state.iterations());
      state.counters["lines"] = static_cast<double>(std::count(subject.text.begin(), subject.text.end(), '\n'));
      state.counters["nodes"] = static_cast<double>(nodes);
      state.counters["matches"] = static_cast<double>(matches);
      state.counters["parse_ms"] = parse_ns / iterations / 1e6;
      state.counters["walk_pct"] = 100.0 * walk_ns / parse_ns;
      state.counters["walk_match_pct"] = 100.0 * match_ns / parse_ns;
      state.counters["match_pct"] = 100.0 * (match_ns - walk_ns) / parse_ns;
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

  // "walk" is the scan's own walk over every node; "match" is what matching every node adds
  // to it, the matcher's share of a scan.
  std::printf("\n%-36s %6s %7s %7s %8s %8s %8s %8s %9s\n", "benchmark", "lines", "nodes", "matches", "parse ms", "walk",
              "walk +", "match", "allocs per");
  std::printf("%-36s %6s %7s %7s %8s %8s %8s %8s %9s\n", "", "", "", "", "", "of parse", "match", "of parse", "failed");
  for (const auto& row : reporter.rows) {
    const auto& c = row.counters;
    std::printf("%-36s %6.0f %7.0f %7.0f %8.2f %7.2f%% %7.2f%% %7.2f%% %9.3f\n", row.name.c_str(), c.at("lines"),
                c.at("nodes"), c.at("matches"), c.at("parse_ms"), c.at("walk_pct"), c.at("walk_match_pct"),
                c.at("match_pct"), c.at("allocs_per_failed"));
  }
  return 0;
}
