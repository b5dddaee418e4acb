// Files with many findings: what positioning and de-duplicating them costs must grow with the
// file and the findings, not with their product. Two measures, each a ratio of two runs in one
// iteration:
// - one_over_many: the same `console.log(a);` calls on one line (a minified file) against one
//   a line; the lint and its positions should cost about the same (at most 1.5 times).
// - eightfold_over_onefold: a chain `x = a + a + ... + a` whose every binary operator is a
//   finding at the same start, with 8 times the terms against once; lint, order and
//   de-duplication should cost about 8 times as much (at most 10 times).
// Both texts of a pair run on a warm heap: left to itself, glibc gives the large blocks of the
// larger text back to the system after every run and the next run faults them in afresh,
// which the smaller text, served from the heap it keeps, never pays (on this machine's VM that
// alone makes the eightfold text cost 11 to 15 times the time). The heap is therefore told to
// keep what it holds; the counts of work still differ eightfold.
// Usage: bench-many_findings [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "norvel-core/tree_sitter.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-norvel/rule_loading.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

zarvek_core::LintEngine engine_of(const std::string& rule_text) {
  auto loaded = zarvek_norvel::load_norvel_rules(rule_text);
  if (!loaded) {
    fmt::print(stderr, "bench-many_findings: {}\n", loaded.error().display());
    std::exit(2);
  }
  zarvek_core::LintEngine engine;
  engine.rule_set = std::make_unique<zarvek_norvel::NorvelRuleSet>(
      zarvek_norvel::build_norvel_rule_set(std::move(*loaded), zarvek_norvel::ScanSwitches{}));
  return engine;
}

// The findings of `text` as a run lists them: linted, ordered, duplicates removed.
std::size_t lint_and_finish(const zarvek_core::LintEngine& engine, const std::string& path, const std::string& text) {
  const auto selection = zarvek_core::rule_selection_for_path(engine, path);
  if (!selection) return 0;
  std::vector<zarvek_core::Diagnostic> findings = zarvek_core::lint_bytes(engine, path, text, *selection);
  zarvek_core::sort_by_path_start_and_rule(findings);
  zarvek_core::dedup_diagnostics(findings);
  return findings.size();
}

// The floor: parsing the text alone.
void parse_only(norvel_language::SupportLang lang, const std::string& text) {
  auto root = norvel_core::parse_text(*platform::Utf8View::validate(text), lang);
  benchmark::DoNotOptimize(root);
}

// Times both texts in each iteration; reports each and the ratio of the first to the second.
void time_pair(benchmark::State& state, const zarvek_core::LintEngine& engine, norvel_language::SupportLang lang,
               const std::string& path, const std::string& first, const std::string& second, const char* ratio) {
  Clock::duration first_time{}, second_time{}, first_parse{}, second_parse{};
  std::size_t first_found = 0, second_found = 0;
  // the first run of the process also grows the heap: not part of either cost
  lint_and_finish(engine, path, first);
  lint_and_finish(engine, path, second);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    first_found = lint_and_finish(engine, path, first);
    const auto t1 = Clock::now();
    second_found = lint_and_finish(engine, path, second);
    const auto t2 = Clock::now();
    parse_only(lang, first);
    const auto t3 = Clock::now();
    parse_only(lang, second);
    const auto t4 = Clock::now();
    first_time += t1 - t0;
    second_time += t2 - t1;
    first_parse += t3 - t2;
    second_parse += t4 - t3;
  }
  state.counters["first_parse_ms"] = seconds(first_parse) * 1e3 / static_cast<double>(state.iterations());
  state.counters["second_parse_ms"] = seconds(second_parse) * 1e3 / static_cast<double>(state.iterations());
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_findings"] = static_cast<double>(first_found);
  state.counters["second_findings"] = static_cast<double>(second_found);
  state.counters["first_ms"] = seconds(first_time) * 1e3 / runs;
  state.counters["second_ms"] = seconds(second_time) * 1e3 / runs;
  state.counters[ratio] = seconds(first_time) / seconds(second_time);
}

void BM_OneLineOverManyLines(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  const auto engine =
      engine_of("id: console\nlanguage: javascript\nmessage: console.log\nrule: {pattern: 'console.log($A)'}\n");
  std::string one_line, many_lines;
  for (std::size_t i = 0; i < calls; ++i) {
    one_line += "console.log(a);";
    many_lines += "console.log(a);\n";
  }
  one_line += '\n';
  time_pair(state, engine, norvel_language::SupportLang::JavaScript, "app.js", one_line, many_lines, "one_over_many");
}

std::string chain_of(std::size_t terms) {
  std::string text = "x = a";
  for (std::size_t i = 1; i < terms; ++i) text += " + a";
  return text + "\n";
}

void BM_OneStartEightfold(benchmark::State& state) {
  const auto terms = static_cast<std::size_t>(state.range(0));
  const auto engine = engine_of("id: plus\nlanguage: python\nmessage: a sum\nrule: {kind: binary_operator}\n");
  time_pair(state, engine, norvel_language::SupportLang::Python, "sum.py", chain_of(8 * terms), chain_of(terms),
            "eightfold_over_onefold");
}

}  // namespace

BENCHMARK(BM_OneLineOverManyLines)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneStartEightfold)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // blocks up to the largest size glibc allows come from the heap, and the heap is not trimmed
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
