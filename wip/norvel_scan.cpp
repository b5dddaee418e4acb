// Scanning real trees with structural rules, against a parse floor measured in the same run.
// Corpora: $ZARVEK_CORPUS/{py,ts,mixed} (made by shared/bench/corpus.sh); every benchmark skips
// when the variable or a corpus is missing. Each benchmark scans every file of one corpus with
// one rule set, on 1 or N threads, and reports:
//   floor_ratio      scan time / whole parse of every file on as many threads (the floor)
//   files_skipped    files of a rule language that no rule could match (not parsed)
//   parsed_share     bytes handed to the parser / bytes of the files past the prefilter
//   fallbacks, suspects, region_files, skip_walks   the region and walk counters
//   always_true      rules whose requirement is always true (they force whole parses)
// Rule sets: "py" (rules in the manner of the built-in Python rules), "console" (one TypeScript
// rule `console.$M($$$)`), each with the default switches or with the prefilter off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "norvel-language/support_lang.hpp"
#include "platform/pool/worker_pool.hpp"
#include "platform/text/utf8.hpp"
#include "support/norvel_rule_specs.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/scan.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::testing::RuleSpec;

struct SourceFile {
  std::string path;  // relative to the corpus
  SupportLang lang;
  std::string text;
};

struct Corpus {
  std::vector<SourceFile> files;
  std::map<std::size_t, double> floor_seconds;  // by thread count
};

std::map<std::string, Corpus> g_corpora;

const Corpus* corpus(const std::string& name) {
  if (const auto it = g_corpora.find(name); it != g_corpora.end()) return &it->second;
  const char* root = std::getenv("ZARVEK_CORPUS");
  if (root == nullptr) return nullptr;
  const std::filesystem::path folder = std::filesystem::path(root) / name;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return nullptr;
  Corpus& loaded = g_corpora[name];
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string path = std::filesystem::relative(it->path(), folder, error).string();
    const auto lang = norvel_language::support_lang_from_path(path);
    if (!lang || !norvel_language::has_grammar(*lang)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::is_valid_utf8(text)) continue;
    loaded.files.push_back({path, *lang, std::move(text)});
  }
  return &loaded;
}

std::vector<RuleSpec> python_rules() {
  const auto py = [](std::string id, std::string rule) {
    return RuleSpec{SupportLang::Python, std::move(id), std::move(rule), "finding $FUNC", zarvek_norvel::NorvelSeverity::Error};
  };
  return {
      py("dict-return", R"({"any": [{"pattern": "def $FUNC($$$ARGS) -> dict:\n    $$$BODY"},
                                    {"pattern": "async def $FUNC($$$ARGS) -> dict:\n    $$$BODY"}]})"),
      py("dict-call-return", R"({"pattern": "return dict($$$ARGS)"})"),
      py("create-all", R"({"pattern": "$M.create_all($$$ARGS)"})"),
      py("get-logger", R"({"pattern": "logging.getLogger($$$ARGS)", "inside": {"kind": "function_definition", "stopBy": "end"}})"),
      py("settings-base", R"({"kind": "class_definition", "has": {"field": "superclasses", "regex": "BaseSettings"}})"),
      py("print-call", R"({"pattern": "print($$$ARGS)", "not": {"inside": {"kind": "if_statement", "stopBy": "end"}}})"),
  };
}

std::vector<RuleSpec> console_rules() {
  return {RuleSpec{SupportLang::TypeScript, "console", R"({"pattern": "console.$M($$$)"})", "console.$M"}};
}

double whole_parse_seconds(const Corpus& files, std::size_t threads) {
  platform::WorkerPool pool(threads);
  const auto started = std::chrono::steady_clock::now();
  pool.for_each_index(files.files.size(), [&](std::size_t index, std::size_t) {
    const SourceFile& file = files.files[index];
    benchmark::DoNotOptimize(
        zarvek_norvel::parse_source(file.lang, *platform::Utf8View::validate(file.text), {}).has_value());
  });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Two runs, the faster one kept: the first also creates the threads' parsers.
double floor_seconds(Corpus& files, std::size_t threads) {
  if (const auto it = files.floor_seconds.find(threads); it != files.floor_seconds.end()) return it->second;
  const double seconds = std::min(whole_parse_seconds(files, threads), whole_parse_seconds(files, threads));
  files.floor_seconds[threads] = seconds;
  return seconds;
}

void BM_Scan(benchmark::State& state, const std::string& corpus_name, std::vector<RuleSpec> (*rules)(),
             bool prefilter) {
  const Corpus* loaded = corpus(corpus_name);
  if (loaded == nullptr || loaded->files.empty()) {
    state.SkipWithError("no corpus: set ZARVEK_CORPUS to the folder that corpus.sh made");
    return;
  }
  const std::size_t threads = static_cast<std::size_t>(state.range(0));
  std::vector<zarvek_norvel::CompiledNorvelRule> compiled;
  for (const RuleSpec& spec : rules()) {
    auto rule = zarvek_norvel::testing::compile_rule_spec(spec);
    if (!rule) {
      state.SkipWithError(rule.error().c_str());
      return;
    }
    compiled.push_back(std::move(*rule));
  }
  const auto set = zarvek_norvel::build_norvel_rule_set(std::move(compiled), {.prefilter = prefilter});
  const double floor = floor_seconds(g_corpora[corpus_name], threads);
  platform::WorkerPool pool(threads);
  double scanned = 0;
  std::size_t findings = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::size_t> found(pool.thread_count(), 0);
    const auto started = std::chrono::steady_clock::now();
    pool.for_each_index(loaded->files.size(), [&](std::size_t index, std::size_t slot) {
      const SourceFile& file = loaded->files[index];
      found[slot] += zarvek_norvel::scan_file(set, file.path, *platform::Utf8View::validate(file.text)).size();
    });
    scanned += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    findings = 0;
    for (const std::size_t n : found) findings += n;
    for (const SourceFile& file : loaded->files) bytes += static_cast<std::int64_t>(file.text.size());
  }
  const auto& c = set.counters();
  const double past = static_cast<double>(c.bytes_past_prefilter.load());
  std::size_t always_true = 0;
  for (const auto& group : set.groups) always_true += zarvek_norvel::always_true_rules(set, group);
  const double iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(bytes);
  state.counters["floor_ratio"] = scanned / iterations / floor;
  state.counters["files"] = static_cast<double>(loaded->files.size());
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["files_skipped"] = static_cast<double>(c.files_skipped.load()) / iterations;
  state.counters["files_parsed"] = static_cast<double>(c.files_parsed.load()) / iterations;
  state.counters["parsed_share"] = past > 0 ? static_cast<double>(c.bytes_parsed.load()) / past : 0;
  state.counters["region_files"] = static_cast<double>(c.region_files.load()) / iterations;
  state.counters["fallbacks"] = static_cast<double>(c.region_fallbacks.load()) / iterations;
  state.counters["suspects"] = static_cast<double>(c.region_suspects.load()) / iterations;
  state.counters["skip_walks"] = static_cast<double>(c.subtree_skip_files.load()) / iterations;
  state.counters["always_true"] = static_cast<double>(always_true);
}

void thread_counts(benchmark::internal::Benchmark* bench) {
  bench->Arg(1)->Arg(static_cast<std::int64_t>(platform::WorkerPool::process().thread_count()));
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
}

BENCHMARK_CAPTURE(BM_Scan, py_default, std::string("py"), python_rules, true)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Scan, py_no_prefilter, std::string("py"), python_rules, false)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Scan, ts_console, std::string("ts"), console_rules, true)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Scan, mixed_default, std::string("mixed"), python_rules, true)->Apply(thread_counts);

}  // namespace

BENCHMARK_MAIN();
