// The whole lint of one file as its findings grow: the same file shape at N, 2N, 4N and 8N
// findings, each timed against the floor of parsing the same text in the same run. The file's
// lint here is everything a run does with one file's findings: the engine (the structural scan
// and positions, the suppression scan with its reports), their order and de-duplication, the
// four report formats, the result cache written and read back, and the editor's diagnostics
// message. When its cost is linear in the findings, `lint_over_parse` stays about the same from
// N to 8N, as does `us_per_finding`; a step that meets every finding with every other makes both
// grow with N. Times are the processor time of the thread, which a busy machine disturbs less
// than the wall clock.
// The shapes, each a generated file as a repository holds them:
// - 0, print calls: Python functions that each call print(x), the rule log-no-print has (every
//   function holds a finding: the file is parsed whole);
// - 1, print in a body: the same calls among other statements, where a region parse pays;
// - 2, console calls: a JavaScript bundle's functions with console.log($X) among other statements;
// - 3, directives: the print calls each with a suppression comment naming another rule (a
//   directive on every line, each reported as unused).
// Usage: bench-findings_growth [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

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

using norvel_language::SupportLang;

double now() { return bench_clock::clock_seconds(CLOCK_THREAD_CPUTIME_ID); }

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

zarvek_core::LintEngine engine_of(const std::string& rule_text) {
  auto loaded = zarvek_norvel::load_norvel_rules(rule_text);
  if (!loaded) {
    fmt::print(stderr, "bench-findings_growth: {}\n", loaded.error().display());
    std::exit(2);
  }
  zarvek_core::LintEngine engine;
  engine.rule_set = std::make_unique<zarvek_norvel::NorvelRuleSet>(
      zarvek_norvel::build_norvel_rule_set(std::move(*loaded), zarvek_norvel::ScanSwitches{}));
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

// The floor: parsing the text alone.
void parse_only(SupportLang lang, const std::string& text) {
  auto root = norvel_core::parse_text(*platform::Utf8View::validate(text), lang);
  benchmark::DoNotOptimize(root);
}

void BM_FileLintGrowth(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  const auto functions = static_cast<std::size_t>(state.range(1));
  const auto engine = engine_of(shape.rule);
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

BENCHMARK(BM_FileLintGrowth)->Apply(growth_args)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // as in bench-many_findings: the heap keeps what it holds, so that a larger text pays no
  // page faults that a smaller one, served from the heap, does not
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
