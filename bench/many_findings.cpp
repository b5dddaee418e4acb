// Files with many findings: what positioning and de-duplicating them costs must grow with the
// file and the findings, not with their product. Three measures, the first two each a ratio of
// two runs in one iteration:
// - one_over_many: the same `console.log(a);` calls on one line (a minified file) against one
//   a line; the lint and its positions should cost about the same (at most 1.5 times).
// - eightfold_over_onefold: a chain `x = a + a + ... + a` whose every binary operator is a
//   finding at the same start, with 8 times the terms against once; lint, order and
//   de-duplication should cost about 8 times as much (at most 10 times).
// - file_lint_growth: the whole lint of one file as its findings grow: the same shape of file at
//   N, 2N, 4N and 8N findings (6,500 to 52,000 functions), each against the floor of parsing the
//   same text in the same run. The file's lint here is everything a run does with one file's
//   findings: the engine (the structural scan and positions, the suppression scan with its
//   reports), their order and de-duplication, the four report formats, the result cache written
//   and read back, and the editor's diagnostics message. When its cost is linear in the
//   findings, `lint_over_parse` stays about the same from N to 8N, as does `us_per_finding`; a
//   step that meets every finding with every other makes both grow with N. Its times are the
//   processor time of the thread, which a busy machine disturbs less than the wall clock. The
//   shapes, each a generated file as repositories hold them:
//   0, print calls: Python functions that each call print(x) (every function holds a finding:
//      the file is parsed whole);
//   1, print in a body: the same calls among other statements, where a region parse pays;
//   2, console calls: a JavaScript bundle's functions with console.log among other statements;
//   3, directives: the print calls each with a suppression comment naming another rule (a
//      directive on every line, each reported as unused).
// The texts of every measure run on a warm heap: left to itself, glibc gives the large blocks of
// the larger text back to the system after every run and the next run faults them in afresh,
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

#include "clock_seconds.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "platform/io/output_writer.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-core/cache/cache_file.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-core/report/lint_report.hpp"
#include "zarvek-lint/lint_report_writer.hpp"
#include "zarvek-lsp/published_diagnostics.hpp"
#include "zarvek-norvel/rule_loading.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using norvel_language::SupportLang;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time of the thread, in seconds.
double now() { return bench_clock::clock_seconds(CLOCK_THREAD_CPUTIME_ID); }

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
void parse_only(SupportLang lang, const std::string& text) {
  auto root = norvel_core::parse_text(*platform::Utf8View::validate(text), lang);
  benchmark::DoNotOptimize(root);
}

// Times both texts in each iteration; reports each and the ratio of the first to the second.
void time_pair(benchmark::State& state, const zarvek_core::LintEngine& engine, SupportLang lang,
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
  time_pair(state, engine, SupportLang::JavaScript, "app.js", one_line, many_lines, "one_over_many");
}

std::string chain_of(std::size_t terms) {
  std::string text = "x = a";
  for (std::size_t i = 1; i < terms; ++i) text += " + a";
  return text + "\n";
}

void BM_OneStartEightfold(benchmark::State& state) {
  const auto terms = static_cast<std::size_t>(state.range(0));
  const auto engine = engine_of("id: plus\nlanguage: python\nmessage: a sum\nrule: {kind: binary_operator}\n");
  time_pair(state, engine, SupportLang::Python, "sum.py", chain_of(8 * terms), chain_of(terms),
            "eightfold_over_onefold");
}

constexpr const char* kPrintRule =
    "id: log-no-print\nlanguage: python\nseverity: warning\nmessage: print in library code\n"
    "rule:\n  pattern: print($$$ARGS)\n  not:\n    inside:\n      stopBy: end\n      pattern: |\n"
    "        if __name__ == \"__main__\":\n            $$$BODY\n";
constexpr const char* kConsoleRule =
    "id: log-no-print\nlanguage: javascript\nseverity: warning\nmessage: console.log of $X\n"
    "rule: {pattern: 'console.log($X)'}\n";

struct Shape {
  const char* name;
  SupportLang lang;
  const char* path;
  const char* rule;
  std::string (*function)(std::size_t i);  // the text of function `i`, which holds one finding
};

const Shape kShapes[] = {
    {"print calls", SupportLang::Python, "gen.py", kPrintRule,
     [](std::size_t i) { return fmt::format("def f{}(x):\n    print(x)\n\n", i); }},
    {"print in a body", SupportLang::Python, "gen.py", kPrintRule,
     [](std::size_t i) {
       return fmt::format("def f{}(x):\n    y = x + {}\n    z = y * 2\n    print(x)\n    return z\n\n", i, i);
     }},
    {"console calls", SupportLang::JavaScript, "bundle.js", kConsoleRule,
     [](std::size_t i) {
       return fmt::format("function f{}(a) {{\n  const b = a * {};\n  console.log(a);\n  return b + 1;\n}}\n", i, i);
     }},
    {"directives", SupportLang::Python, "gen.py", kPrintRule,
     [](std::size_t i) { return fmt::format("def f{}(x):\n    print(x)  # zarvek: ignore[no-utils]\n\n", i); }},
};

// The engine of `rule_text` with suppression comments read and their problems reported.
zarvek_core::LintEngine reporting_engine_of(const std::string& rule_text) {
  zarvek_core::LintEngine engine = engine_of(rule_text);
  zarvek_core::SuppressionContext context = zarvek_core::new_suppression_context();
  zarvek_core::add_suppressible_rule(context, "log-no-print", {"ZVLOG002"});
  zarvek_core::add_suppressible_rule(context, "no-utils", {"ZV001"});
  context.unused_severity = zarvek_core::DiagnosticSeverity::Warning;
  context.invalid_severity = zarvek_core::DiagnosticSeverity::Error;
  zarvek_core::set_suppressions(engine, std::move(context));
  return engine;
}

// The editor's diagnostics message, kept in memory.
class KeptMessages final : public zarvek_lsp::MessageOutput {
 public:
  std::expected<void, std::error_code> write_and_flush(std::string_view bytes) override {
    bytes_ += bytes.size();
    return {};
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// Where the time of one file's lint goes.
struct Stages {
  double engine = 0, finish = 0, reports = 0, cache = 0, server = 0;  // seconds
  std::size_t findings = 0;
  std::size_t written = 0;  // bytes of every report, so that none is left out
};

void lint_whole_file(const zarvek_core::LintEngine& engine, const std::string& path, const std::string& text,
                     Stages& stages) {
  const auto t0 = now();
  const auto selection = zarvek_core::rule_selection_for_path(engine, path);
  std::vector<zarvek_core::Diagnostic> findings = zarvek_core::lint_bytes(engine, path, text, *selection);
  const auto t1 = now();
  zarvek_core::sort_by_path_start_and_rule(findings);
  zarvek_core::dedup_diagnostics(findings);
  const auto t2 = now();
  const std::vector<zarvek_core::RuleDescriptor> rules = {
      {"log-no-print", "ZVLOG002", "print in library code", zarvek_core::DiagnosticSeverity::Warning},
      {"unused-suppression", "ZV002", "unused suppression", zarvek_core::DiagnosticSeverity::Warning}};
  const zarvek_core::LintReport report{findings, {}, rules, "0.0.0"};
  for (const auto format : {zarvek_project::OutputFormat::Text, zarvek_project::OutputFormat::Json,
                            zarvek_project::OutputFormat::Sarif, zarvek_project::OutputFormat::Github}) {
    std::string out;
    platform::StringWriter writer(out);
    if (!zarvek_lint::write_report_body(false, format, report, writer)) std::exit(2);
    stages.written += out.size();
  }
  const auto t3 = now();
  zarvek_core::CacheEntries entries;
  entries.insert_or_assign(std::string(64, '0'), findings);
  const std::string cache = zarvek_core::write_cache_json("fingerprint", entries);
  const auto read = zarvek_core::read_cache_json(cache);
  if (!read || read->entries.begin()->second.size() != findings.size()) std::exit(2);
  const auto t4 = now();
  KeptMessages messages;
  if (!zarvek_lsp::publish_diagnostics(messages, "file:///gen", findings)) std::exit(2);
  const auto t5 = now();
  stages.engine += t1 - t0;
  stages.finish += t2 - t1;
  stages.reports += t3 - t2;
  stages.cache += t4 - t3;
  stages.server += t5 - t4;
  stages.findings = findings.size();
  stages.written += cache.size() + messages.bytes();
}

void BM_FileLintGrowth(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  const auto functions = static_cast<std::size_t>(state.range(1));
  const auto engine = reporting_engine_of(shape.rule);
  std::string text;
  for (std::size_t i = 0; i < functions; ++i) text += shape.function(i);
  // the first run of the process also grows the heap: not part of the cost
  Stages stages;
  lint_whole_file(engine, shape.path, text, stages);
  stages = Stages{};
  double parse = 0;
  for (auto _ : state) {
    lint_whole_file(engine, shape.path, text, stages);
    const auto t0 = now();
    parse_only(shape.lang, text);
    parse += now() - t0;
  }
  const double runs = static_cast<double>(state.iterations());
  const double lint = stages.engine + stages.finish + stages.reports + stages.cache + stages.server;
  state.SetLabel(shape.name);
  state.counters["findings"] = static_cast<double>(stages.findings);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["parse_ms"] = parse * 1e3 / runs;
  state.counters["lint_ms"] = lint * 1e3 / runs;
  state.counters["engine_ms"] = stages.engine * 1e3 / runs;
  state.counters["finish_ms"] = stages.finish * 1e3 / runs;
  state.counters["reports_ms"] = stages.reports * 1e3 / runs;
  state.counters["cache_ms"] = stages.cache * 1e3 / runs;
  state.counters["server_ms"] = stages.server * 1e3 / runs;
  state.counters["us_per_finding"] = lint * 1e6 / runs / static_cast<double>(stages.findings);
  state.counters["lint_over_parse"] = lint / parse;
  benchmark::DoNotOptimize(stages.written);
}

// N, 2N, 4N and 8N functions of each shape: 6,500 to 52,000 findings.
void growth_args(benchmark::internal::Benchmark* bench) {
  for (std::int64_t shape = 0; shape < static_cast<std::int64_t>(std::size(kShapes)); ++shape) {
    for (const std::int64_t functions : {6500, 13000, 26000, 52000}) bench->Args({shape, functions});
  }
}

}  // namespace

BENCHMARK(BM_OneLineOverManyLines)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneStartEightfold)->Arg(1250)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLintGrowth)->Apply(growth_args)->Unit(benchmark::kMillisecond);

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
