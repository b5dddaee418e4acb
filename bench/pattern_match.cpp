// Matcher cost against parse cost: one call pattern is matched against every node of a large
// Python file and a large TypeScript file, and each file's parse is timed in the same run.
// Usage: bench-pattern_match [folder] [google-benchmark flags]
// Without a folder the two files are generated (deterministically, about 10,000 lines each);
// with one, its .py and .ts files are used instead, one benchmark set per file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "norvel-core/match_node.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/pattern.hpp"
#include "norvel-core/tree_sitter.hpp"

namespace {

using norvel_core::Node;
using norvel_language::SupportLang;

// A small deterministic generator, so every run measures the same text.
class Lcg {
 public:
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_ = 42;
};

std::string generate_python(int lines) {
  Lcg rng;
  std::string out = "import os\nimport sys\nfrom typing import Any, Dict, List\n\n";
  int n = 0;
  while (std::count(out.begin(), out.end(), '\n') < lines) {
    ++n;
    switch (rng.next(3)) {
      case 0:
        out += fmt::format(
            "def compute_{0}(a, b, c=None):\n"
            "    \"\"\"Compute a value from {0} inputs.\"\"\"\n"
            "    total = a + b * {1} - (c or 0)\n"
            "    if total > {2} and not os.path.exists(str(a)):\n"
            "        print(total)\n"
            "    for i in range(b):\n"
            "        results.append(helper_{3}(i, total, key=f\"{{i}}-{{total}}\"))\n"
            "    values = [x * 2 for x in results if x % 3 == 0]\n"
            "    return {{\"total\": total, \"values\": values, \"n\": len(values)}}\n\n",
            n, rng.next(100), rng.next(1000), rng.next(50));
        break;
      case 1:
        out += fmt::format(
            "class Model{0}(Base):\n"
            "    limit = {1}\n\n"
            "    def __init__(self, value: int, name: str = \"m{0}\") -> None:\n"
            "        super().__init__(name)\n"
            "        self.value = value  # stored as given\n"
            "        self.items: List[Any] = []\n\n"
            "    def update(self, other: Dict[str, Any]) -> bool:\n"
            "        try:\n"
            "            self.value += other.get(\"value\", {2})\n"
            "        except (KeyError, TypeError) as error:\n"
            "            log.warning(\"cannot update %s: %s\", self, error)\n"
            "            return False\n"
            "        return self.value < self.limit\n\n",
            n, rng.next(500), rng.next(10));
        break;
      default:
        out += fmt::format(
            "with open(os.path.join(base, \"file_{0}.txt\")) as handle:\n"
            "    data_{0} = handle.read().split()\n"
            "mapping_{0} = {{k: v for k, v in zip(data_{0}, range({1}))}}\n"
            "print(sorted(mapping_{0}.items(), key=lambda kv: (kv[1], kv[0]))[:{2}])\n\n",
            n, rng.next(100), rng.next(10));
        break;
    }
  }
  return out;
}

std::string generate_typescript(int lines) {
  Lcg rng;
  std::string out = "import { readFileSync } from \"fs\";\n\n";
  int n = 0;
  while (std::count(out.begin(), out.end(), '\n') < lines) {
    ++n;
    switch (rng.next(3)) {
      case 0:
        out += fmt::format(
            "export interface Options{0} {{\n"
            "  name: string;\n"
            "  limit?: number;\n"
            "  tags: Array<string>;\n"
            "}}\n\n"
            "export function compute{0}(a: number, b: number, options: Options{0}): number {{\n"
            "  const total = a + b * {1} - (options.limit ?? 0);\n"
            "  if (total > {2} && options.tags.includes(\"x\")) {{\n"
            "    console.log(`total ${{total}} for ${{options.name}}`);\n"
            "  }}\n"
            "  for (let i = 0; i < b; i++) {{\n"
            "    results.push(helper{3}(i, total, {{ key: `${{i}}-${{total}}` }}));\n"
            "  }}\n"
            "  return results.filter((x) => x % 3 === 0).length;\n"
            "}}\n\n",
            n, rng.next(100), rng.next(1000), rng.next(50));
        break;
      case 1:
        out += fmt::format(
            "class Model{0}<T extends object> extends Base<T> {{\n"
            "  private items: T[] = [];\n"
            "  static readonly limit = {1};\n\n"
            "  constructor(private value: number, readonly name = \"m{0}\") {{\n"
            "    super(name);\n"
            "  }}\n\n"
            "  update(other: Partial<Record<string, number>>): boolean {{\n"
            "    try {{\n"
            "      this.value += other[\"value\"] ?? {2};\n"
            "    }} catch (error) {{\n"
            "      console.warn(\"cannot update\", this, error);\n"
            "      return false;\n"
            "    }}\n"
            "    return this.value < Model{0}.limit;\n"
            "  }}\n"
            "}}\n\n",
            n, rng.next(500), rng.next(10));
        break;
      default:
        out += fmt::format(
            "const data{0} = readFileSync(`file_{0}.txt`, \"utf8\").split(/\\s+/);\n"
            "const mapping{0} = new Map(data{0}.map((k, v) => [k, v * {1}] as const));\n"
            "console.log([...mapping{0}.entries()].sort((a, b) => a[1] - b[1]).slice(0, {2}));\n\n",
            n, rng.next(100), rng.next(10));
        break;
    }
  }
  return out;
}

struct Subject {
  std::string name;
  SupportLang lang;
  std::string text;
  std::string call_pattern;
};

std::vector<Subject> subjects_from_folder(const std::filesystem::path& folder) {
  std::vector<Subject> subjects;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto lang = norvel_language::support_lang_from_path(entry.path().string());
    if (lang != SupportLang::Python && lang != SupportLang::TypeScript) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::is_valid_utf8(text)) continue;
    const bool python = *lang == SupportLang::Python;
    subjects.push_back({entry.path().filename().string(), *lang, std::move(text),
                        python ? "print($A)" : "console.log($A)"});
  }
  return subjects;
}

// What the run learns about each subject, for the closing summary.
struct Figures {
  std::size_t lines = 0;
  std::size_t bytes = 0;
  std::size_t nodes = 0;
  std::size_t matches = 0;
  double parse_ns = 0;
  double kind_floor_ns = 0;
  std::map<std::string, double> match_ns;  // by pattern
};
std::map<std::string, Figures> g_figures;

platform::Utf8View utf8(const std::string& text) { return *platform::Utf8View::validate(text); }

void register_subject(const Subject& subject) {
  auto root = std::make_shared<norvel_core::SyntaxRoot>(*norvel_core::parse_text(utf8(subject.text), subject.lang));
  auto nodes = std::make_shared<std::vector<Node>>();
  for (Node node : norvel_core::pre_order(root->root())) nodes->push_back(node);
  Figures& figures = g_figures[subject.name];
  figures.lines = static_cast<std::size_t>(std::count(subject.text.begin(), subject.text.end(), '\n'));
  figures.bytes = subject.text.size();
  figures.nodes = nodes->size();

  benchmark::RegisterBenchmark(("Parse/" + subject.name).c_str(), [&subject](benchmark::State& state) {
    for (auto _ : state) {
      auto parsed = norvel_core::parse_text(utf8(subject.text), subject.lang);
      benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(subject.text.size()));
  })->Unit(benchmark::kMillisecond);

  // The floor of any matcher: reading every node's kind once.
  benchmark::RegisterBenchmark(("KindFloor/" + subject.name).c_str(), [root, nodes](benchmark::State& state) {
    for (auto _ : state) {
      std::uint32_t sum = 0;
      for (const Node& node : *nodes) sum += node.kind_id();
      benchmark::DoNotOptimize(sum);
    }
  })->Unit(benchmark::kMicrosecond);

  // The simple call pattern, and one that captures at every call, for comparison.
  for (const std::string& text : {subject.call_pattern, std::string("$F($$$ARGS)")}) {
    const auto prepared = norvel_core::preprocess_pattern(subject.lang, text);
    auto pattern = std::make_shared<norvel_core::Pattern>(
        *norvel_core::build_pattern_for_lang(subject.lang, prepared.view()));
    benchmark::RegisterBenchmark(("Match/" + subject.name + "/" + text).c_str(),
                                 [root, nodes, pattern, &figures, text](benchmark::State& state) {
                                   const norvel_core::MetaVarEnv empty;
                                   std::size_t matches = 0;
                                   for (auto _ : state) {
                                     matches = 0;
                                     for (const Node& node : *nodes) {
                                       norvel_core::EnvView env(empty);
                                       if (norvel_core::match_pattern(*pattern, node, env)) ++matches;
                                     }
                                   }
                                   benchmark::DoNotOptimize(matches);
                                   if (text.find("$$$") == std::string::npos) figures.matches = matches;
                                   state.counters["matches"] = static_cast<double>(matches);
                                   state.counters["nodes"] = static_cast<double>(nodes->size());
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
}

// Keeps each benchmark's time per iteration for the summary.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // with repetitions only the median stands for the benchmark
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(single || median)) continue;
      const std::string name = run.run_name.function_name;
      const double ns = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto slash = name.find('/');
      const auto second = name.find('/', slash + 1);
      if (name.starts_with("Parse/")) g_figures[name.substr(slash + 1)].parse_ns = ns;
      if (name.starts_with("KindFloor/")) g_figures[name.substr(slash + 1)].kind_floor_ns = ns;
      if (name.starts_with("Match/")) {
        g_figures[name.substr(slash + 1, second - slash - 1)].match_ns[name.substr(second + 1)] = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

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
    subjects.push_back({"generated.py", SupportLang::Python, generate_python(10000), "print($A)"});
    subjects.push_back({"generated.ts", SupportLang::TypeScript, generate_typescript(10000), "console.log($A)"});
  }
  for (const Subject& subject : subjects) register_subject(subject);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // ns per node of each pattern, beside the kind-reading floor, and its share of the parse time
  std::printf("\n%-16s %7s %9s %8s %10s %11s  %-16s %9s %8s\n", "file", "lines", "nodes", "matches", "parse ms",
              "floor ns/n", "pattern", "ns/node", "of parse");
  for (const auto& [name, f] : g_figures) {
    const auto per_node = [&](double ns) { return ns / static_cast<double>(f.nodes); };
    for (const auto& [pattern, ns] : f.match_ns) {
      std::printf("%-16s %7zu %9zu %8zu %10.2f %11.2f  %-16s %9.2f %7.2f%%\n", name.c_str(), f.lines, f.nodes,
                  f.matches, f.parse_ns / 1e6, per_node(f.kind_floor_ns), pattern.c_str(), per_node(ns),
                  f.parse_ns > 0 ? 100.0 * ns / f.parse_ns : 0.0);
    }
  }
  return 0;
}
