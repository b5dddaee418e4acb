// Relational and nthChild rules over a 100,000-element JSON array and a large JavaScript file:
// each rule runs on every node of its candidate kind with one TreeLinks per file, and the
// parse time of the same text is the floor the figures are read against.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/match_rule.hpp"
#include "norvel-config/rule_reader.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "platform/yaml/reader.hpp"

namespace {

using norvel_language::SupportLang;

std::string big_array(int elements) {
  std::string out = "[";
  for (int i = 0; i < elements; ++i) out += fmt::format("{}{}", i == 0 ? "" : ",", i);
  return out + "]";
}

std::string big_script(int functions) {
  std::string out;
  for (int i = 0; i < functions; ++i) {
    out += fmt::format("function f{0}(a, b) {{\n  const x = g(a, b, {0});\n  return h(x) + a;\n}}\n", i);
  }
  return out;
}

norvel_config::NorvelRule compile(const std::string& yaml, SupportLang lang) {
  auto docs = platform::yaml::read_yaml_documents(yaml);
  auto value = platform::yaml::to_value_tree(docs.at(0)->root, "");
  auto rule = norvel_config::read_serializable_rule(*value);
  return std::move(*norvel_config::build_rule(std::move(*rule), {lang}));
}

void run_rule(benchmark::State& state, const std::string& source, SupportLang lang, const std::string& yaml) {
  const auto rule = compile(yaml, lang);
  const auto kinds = norvel_config::rule_candidate_kinds(rule);
  const auto root = *norvel_core::parse_text(*platform::Utf8View::validate(source), lang);
  std::size_t matched = 0;
  for (auto _ : state) {
    norvel_config::TreeLinks links;
    matched = 0;
    for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
      if (kinds && !kinds->contains(node.kind_id())) continue;
      const norvel_core::MetaVarEnv empty;
      norvel_core::EnvView env(empty);
      if (norvel_config::match_rule(rule, node, env, links)) ++matched;
    }
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void parse_floor(benchmark::State& state, const std::string& source, SupportLang lang) {
  for (auto _ : state) benchmark::DoNotOptimize(norvel_core::parse_text(*platform::Utf8View::validate(source), lang));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

const std::string& array_text(int n) {
  static const std::string small = big_array(10000);
  static const std::string large = big_array(100000);
  return n == 10000 ? small : large;
}
const std::string& script_text(int functions) {
  static const std::string small = big_script(2000);
  static const std::string large = big_script(20000);
  return functions == 2000 ? small : large;
}

// Sizes that differ tenfold (array elements, top-level functions of the script): linear cost
// shows as ten times the time for ten times the size.
void BM_ArrayParse(benchmark::State& s) { parse_floor(s, array_text(static_cast<int>(s.range(0))), SupportLang::Json); }
void BM_ArrayInside(benchmark::State& s) {
  run_rule(s, array_text(static_cast<int>(s.range(0))), SupportLang::Json, "{kind: number, inside: {kind: document, stopBy: end}}");
}
void BM_ArrayHas(benchmark::State& s) {
  run_rule(s, array_text(static_cast<int>(s.range(0))), SupportLang::Json, "{kind: array, has: {regex: '^99999$', stopBy: end}}");
}
void BM_ArrayFollows(benchmark::State& s) {
  run_rule(s, array_text(static_cast<int>(s.range(0))), SupportLang::Json, "{kind: number, follows: {kind: number}}");
}
void BM_ArrayNthChild(benchmark::State& s) {
  run_rule(s, array_text(static_cast<int>(s.range(0))), SupportLang::Json, "{kind: number, nthChild: '2n+1'}");
}
void BM_ScriptParse(benchmark::State& s) { parse_floor(s, script_text(static_cast<int>(s.range(0))), SupportLang::JavaScript); }
void BM_ScriptInside(benchmark::State& s) {
  run_rule(s, script_text(static_cast<int>(s.range(0))), SupportLang::JavaScript,
           "{kind: identifier, inside: {kind: function_declaration, stopBy: end}}");
}
void BM_ScriptHas(benchmark::State& s) {
  run_rule(s, script_text(static_cast<int>(s.range(0))), SupportLang::JavaScript,
           "{kind: function_declaration, has: {kind: call_expression, stopBy: end}}");
}
void BM_ScriptFollows(benchmark::State& s) {
  run_rule(s, script_text(static_cast<int>(s.range(0))), SupportLang::JavaScript, "{kind: identifier, follows: {regex: '^,$'}}");
}
void BM_ScriptNthChild(benchmark::State& s) {
  run_rule(s, script_text(static_cast<int>(s.range(0))), SupportLang::JavaScript, "{kind: identifier, nthChild: {position: 2, reverse: true}}");
}

BENCHMARK(BM_ArrayParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayInside)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayHas)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFollows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayNthChild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptParse)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptInside)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptHas)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFollows)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptNthChild)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
