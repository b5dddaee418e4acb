// Compiling rule documents: a document is loaded (read, built into a rule, its scan flags) and
// made into a rule set (requirements, token chains), as a lint run does once for every document it
// loads. The shapes put a document's size where a cost that grows faster than it would show: one
// deep pattern (a sum of many terms, as a long expression in a rule would be), many distinct
// patterns, patterns under many nested "inside" rules, and a meta-variable with a long name
// that many nested nodes begin with. Each runs at three sizes up to the largest rule document
// zarvek reads: seconds per MB that stay the same as the size grows show the cost linear, and
// the floor, one parse of the document's pattern texts as one file of its language (measured in
// the same run), shows how many parses' worth of work compiling takes. Times are the processor
// time of the thread.
// Usage: bench-rule_compile [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "clock_seconds.hpp"
#include "norvel-core/meta_var.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "zarvek-norvel/rule_loading.hpp"
#include "zarvek-norvel/rule_set.hpp"

namespace {

using norvel_language::SupportLang;

struct Document {
  std::string yaml;
  std::string patterns;  // the pattern texts of the document, one a line
};

struct Shape {
  const char* name;
  SupportLang lang;
  Document (*make)(std::size_t size);  // a document of about `size` bytes
};

std::string head(const char* language) {
  return fmt::format("id: r\nlanguage: {}\nseverity: warning\nmessage: m\nrule:\n", language);
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"deep_sum", SupportLang::Python,
       [](std::size_t size) {
         std::string pattern = "print(a";
         while (pattern.size() + 80 < size) pattern += "+a";
         pattern += ")";
         return Document{fmt::format("{}  pattern: {}\n", head("python"), pattern), pattern + "\n"};
       }},
      {"distinct_patterns", SupportLang::Python,
       [](std::size_t size) {
         Document document{head("python") + "  any:\n", ""};
         for (int i = 0; document.yaml.size() + 40 < size; ++i) {
           const std::string pattern = fmt::format("f{}($A)", i);
           document.yaml += fmt::format("    - pattern: {}\n", pattern);
           document.patterns += fmt::format("{}\n", pattern);
         }
         return document;
       }},
      {"nested_inside", SupportLang::Python,
       [](std::size_t size) {
         constexpr int kDepth = 36;  // three levels of YAML each, within the reader's 128
         std::string open;
         std::string close;
         for (int i = 0; i < kDepth; ++i) {
           open += "{inside: {stopBy: end, any: [";
           close += i == 0 ? "{kind: call}]}}" : ", {kind: call}]}}";
         }
         Document document{fmt::format("{}  all: [{{kind: call}}, {}", head("python"), open), ""};
         for (int i = 0; document.yaml.size() + close.size() + 40 < size; ++i) {
           const std::string pattern = fmt::format("f{}($A)", i);
           document.yaml += fmt::format("{{pattern: '{}'}}, ", pattern);
           document.patterns += fmt::format("{}\n", pattern);
         }
         document.yaml += fmt::format("{}]\n", close);
         return document;
       }},
      {"long_meta_variable", SupportLang::Python,
       [](std::size_t size) {
         std::string pattern = fmt::format("${}", std::string(size / 2, 'A'));
         while (pattern.size() + 80 < size) pattern += ".b";
         return Document{fmt::format("{}  pattern: {}\n", head("python"), pattern), pattern + "\n"};
       }},
  };
  return all;
}

void BM_Compile(benchmark::State& state, const Shape* shape) {
  const Document document = shape->make(static_cast<std::size_t>(state.range(0)));
  // the pattern texts as the grammar sees them, meta-variables written with the language's sigil
  const norvel_core::CowText prepared = norvel_core::preprocess_pattern(shape->lang, document.patterns);
  const auto patterns = platform::Utf8View::validate(prepared.view());
  double compile_s = 0;
  double floor_s = 0;
  for (auto _ : state) {
    const double start = bench_clock::clock_seconds(CLOCK_THREAD_CPUTIME_ID);
    auto rules = zarvek_norvel::load_norvel_rules(document.yaml);
    if (!rules) {
      state.SkipWithError(rules.error().display().c_str());
      return;
    }
    const auto set = zarvek_norvel::build_norvel_rule_set(std::move(*rules), {});
    const double compiled = bench_clock::clock_seconds(CLOCK_THREAD_CPUTIME_ID);
    benchmark::DoNotOptimize(set);
    const auto tree = norvel_core::parse_text(*patterns, shape->lang);
    benchmark::DoNotOptimize(tree);
    compile_s += compiled - start;
    floor_s += bench_clock::clock_seconds(CLOCK_THREAD_CPUTIME_ID) - compiled;
    state.SetIterationTime(compiled - start);
  }
  const double mb = static_cast<double>(document.yaml.size()) / (1 << 20);
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["MB"] = mb;
  state.counters["s_per_MB"] = compile_s / iterations / mb;
  state.counters["floor_s_per_MB"] = floor_s / iterations / mb;
  state.counters["over_floor"] = compile_s / floor_s;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.yaml.size()));
  state.SetComplexityN(static_cast<std::int64_t>(document.yaml.size()));
}

const bool registered = [] {
  for (const Shape& shape : shapes()) {
    benchmark::RegisterBenchmark(fmt::format("compile/{}", shape.name).c_str(), BM_Compile, &shape)
        ->Arg(256 << 10)
        ->Arg(1 << 20)
        ->Arg((4 << 20) - (4 << 10))  // just under the 4 MiB that zarvek reads of a rule file
        ->UseManualTime()
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
