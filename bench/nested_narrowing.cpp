// Region narrowing on deeply nested code against the whole parse it means to avoid: one rule
// (`console.$M($$$)`, or `print($$$A)` for Python) over a generated file of blocks nested in
// each other with one hit at the bottom, scanned with regions and without them (`--no-regions`).
// Each iteration scans the file both ways, alternating which goes first, and the benchmark
// reports the processor time of each and their ratio, regions over no regions: narrowing reads
// a kept region once for all the levels of blocks in it, and its steps are bounded by the file's
// size, so for the nested functions the ratio must stay at or below 1.
//
// Shapes (the argument is the file's size in MB; LEVELS, default 60, the number of functions):
// - Spread: ordinary statements before and after the inner function at every level, the hit in
//   the innermost one.
// - Deepest: all the statements in the innermost function and the hit after them.
// - Python: the spread shape with `def`.
// - BareBlocks: 100,000 bare blocks nested in each other, each "{" and "}" on a line of its own,
//   the hit in the innermost: far deeper than narrowing follows, so the file is parsed whole and
//   the ratio shows what reading its blocks costs beside that parse.
//
// Usage: bench-nested_narrowing [google-benchmark flags]   Env: LEVELS (default 60)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "clock_seconds.hpp"

#include "norvel-language/support_lang.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-norvel/rule_loading.hpp"
#include "zarvek-norvel/scan.hpp"

namespace {

std::size_t levels() {
  const char* value = std::getenv("LEVELS");
  return value != nullptr ? std::strtoull(value, nullptr, 10) : 60;
}

std::string repeated(std::string_view line, std::size_t count) {
  std::string out;
  out.reserve(line.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += line;
  return out;
}

// `levels` JavaScript functions nested in each other, about `size` bytes; the statements of
// each level before and after its inner function, or all of them in the innermost one.
std::string nested_javascript(std::size_t levels, std::size_t size, bool spread) {
  constexpr std::string_view kLine = "  var v = a + b * 2 - (c / d);\n";
  const std::size_t lines = size / kLine.size();
  const std::string per_level = repeated(kLine, spread ? lines / levels / 2 : 0);
  std::string text;
  text.reserve(size + levels * 32);
  for (std::size_t i = 0; i < levels; ++i) text += fmt::format("function f{}() {{\n", i) + per_level;
  if (!spread) text += repeated(kLine, lines);
  text += "console.log(1);\n";
  for (std::size_t i = 0; i < levels; ++i) text += per_level + "}\n";
  return text;
}

// The same in Python: each level a `def` indented one more step, about `size` bytes.
std::string nested_python(std::size_t levels, std::size_t size) {
  constexpr std::string_view kStatement = "v = a + b * 2 - (c / d)\n";
  std::size_t bytes_per_round = 0;  // one line before and one after the inner def at every level
  for (std::size_t depth = 1; depth <= levels; ++depth) bytes_per_round += 2 * (4 * depth + kStatement.size());
  const std::size_t per_level_lines = size / bytes_per_round;
  std::string text;
  const auto statements = [&](std::size_t depth) {
    const std::string line = std::string(4 * depth, ' ') + std::string(kStatement);
    return repeated(line, per_level_lines);
  };
  for (std::size_t i = 0; i < levels; ++i) {
    text += std::string(4 * i, ' ') + fmt::format("def f{}():\n", i) + statements(i + 1);
  }
  text += std::string(4 * levels, ' ') + "print(1)\n";
  for (std::size_t i = levels; i > 0; --i) text += statements(i);
  return text;
}

// `depth` bare blocks nested in each other inside one function, the hit in the innermost.
std::string bare_blocks(std::size_t depth) {
  return "function f() {\n" + repeated("{\n", depth) + "console.log(1);\n" + repeated("}\n", depth) + "}\n";
}

zarvek_norvel::NorvelRuleSet rule_set(bool regions) {
  const std::string texts =
      "id: js-console\nlanguage: javascript\nmessage: console\nrule: {pattern: 'console.$M($$$)'}\n---\n"
      "id: py-print\nlanguage: python\nmessage: print\nrule: {pattern: 'print($$$A)'}\n";
  auto loaded = zarvek_norvel::load_norvel_rules(texts);
  if (!loaded) {
    fmt::print(stderr, "bench-nested_narrowing: {}\n", loaded.error().display());
    std::exit(2);
  }
  return zarvek_norvel::build_norvel_rule_set(std::move(*loaded), zarvek_norvel::ScanSwitches{.regions = regions});
}

// The processor time of this thread: the scan runs on it alone.
double thread_seconds() { return bench_clock::clock_seconds(CLOCK_THREAD_CPUTIME_ID); }

struct Scanned {
  double seconds = 0;
  std::size_t findings = 0;
};

Scanned scan(const zarvek_norvel::NorvelRuleSet& set, const std::string& path, const std::string& text) {
  const double started = thread_seconds();
  const auto findings = zarvek_norvel::scan_file(set, path, *platform::Utf8View::validate(text));
  return Scanned{thread_seconds() - started, findings.size()};
}

// Scans `text` with regions and without in each iteration, alternating which goes first.
void with_and_without_regions(benchmark::State& state, const std::string& path, const std::string& text) {
  const auto regions_set = rule_set(true);
  const auto whole_set = rule_set(false);
  double with = 0, without = 0;
  std::size_t round = 0;
  for (auto _ : state) {
    const bool regions_first = round++ % 2 == 0;
    Scanned a = scan(regions_first ? regions_set : whole_set, path, text);
    Scanned b = scan(regions_first ? whole_set : regions_set, path, text);
    if (!regions_first) std::swap(a, b);
    if (a.findings != b.findings || a.findings != 1) {
      fmt::print(stderr, "bench-nested_narrowing: {}: {} findings with regions, {} without\n", path, a.findings,
                 b.findings);
      state.SkipWithError("the findings differ with and without regions");
      return;
    }
    with += a.seconds;
    without += b.seconds;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["regions_s"] = with / runs;
  state.counters["no_regions_s"] = without / runs;
  state.counters["regions_over_no_regions"] = with / without;
  state.counters["parsed_share"] =
      static_cast<double>(regions_set.counters().bytes_parsed.load()) / static_cast<double>(text.size() * round);
}

std::size_t megabytes(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)) << 20; }

void BM_Spread(benchmark::State& state) {
  with_and_without_regions(state, "nested.js", nested_javascript(levels(), megabytes(state), true));
}

void BM_Deepest(benchmark::State& state) {
  with_and_without_regions(state, "nested.js", nested_javascript(levels(), megabytes(state), false));
}

void BM_Python(benchmark::State& state) {
  with_and_without_regions(state, "nested.py", nested_python(levels(), megabytes(state)));
}

void BM_BareBlocks(benchmark::State& state) {
  with_and_without_regions(state, "blocks.js", bare_blocks(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_Spread)->Arg(4)->Arg(32)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(BM_Deepest)->Arg(32)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(BM_Python)->Arg(32)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(BM_BareBlocks)->Arg(100000)->Iterations(5)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
