// Rule-core match cost against parse cost: a rule with a constraint and two transformations is
// matched (candidate kinds, rule, constraint, transformations) at the nodes of the large
// generated Python and TypeScript files, as a scan does, and each file's parse is timed in the
// same run. A scan reads each node's kind once as it walks and calls the rule core for the
// nodes of the kinds the rule is listed under; that walk is the floor reported beside.
// Usage: bench-rule_core [google-benchmark flags]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "generated_sources.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-config/rule_reader.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "platform/yaml/reader.hpp"
#include "platform/yaml/value.hpp"

namespace {

using norvel_core::Node;
using norvel_language::SupportLang;

struct Subject {
  std::string name;
  SupportLang lang;
  std::string text;
};

norvel_config::SerializableRule read_rule(const std::string& yaml) {
  auto documents = platform::yaml::read_yaml_documents(yaml);
  auto value = platform::yaml::to_value_tree(documents.front()->root, "");
  return *norvel_config::read_serializable_rule(*value);
}

// Every call: its callee must be a plain (dotted) name, which is then re-cased and cut.
norvel_config::RuleCore build_core(SupportLang lang) {
  norvel_config::SerializableRuleCore serializable;
  serializable.rule = read_rule("pattern: $F($$$ARGS)");
  serializable.constraints.emplace();
  serializable.constraints->emplace("F", read_rule("regex: '^[A-Za-z_][A-Za-z0-9_.]*$'"));
  serializable.transform.emplace();
  serializable.transform->emplace("NAME", norvel_config::Transformation{std::string("convert($F, toCase=kebabCase)")});
  serializable.transform->emplace("SHORT", norvel_config::Transformation{
                                               std::string("substring($NAME, startChar=0, endChar=12)")});
  auto core = norvel_config::build_rule_core(serializable, norvel_config::DeserializeEnv{lang});
  if (!core) {
    std::fprintf(stderr, "the benchmark's rule does not build: %s\n", core.error().display().c_str());
    std::exit(2);
  }
  return std::move(*core);
}

// One iteration parses the file, then lists its nodes (untimed), then walks them reading each
// kind (the floor), then matches the rule core at the nodes of its candidate kinds with the
// scan's tree links. Parse and match alternate, so a busy machine slows both alike and their
// ratio stays meaningful.
void register_subject(const Subject& subject) {
  auto core = std::make_shared<norvel_config::RuleCore>(build_core(subject.lang));
  const auto run = [&subject, core](benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<Node> nodes;
    double parse_ns = 0;
    double floor_ns = 0;
    double match_ns = 0;
    std::size_t matches = 0;
    const auto text = *platform::Utf8View::validate(subject.text);
    for (auto _ : state) {
      const auto start = Clock::now();
      auto root = norvel_core::parse_text(text, subject.lang);
      const auto parsed = Clock::now();
      nodes.clear();
      for (Node node : norvel_core::pre_order(root->root())) nodes.push_back(node);
      const auto floor_start = Clock::now();
      std::vector<std::uint16_t> kinds(nodes.size());
      for (std::size_t i = 0; i < nodes.size(); ++i) kinds[i] = nodes[i].kind_id();
      const auto match_start = Clock::now();
      norvel_config::TreeLinks links;
      matches = 0;
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (core->kinds && !core->kinds->contains(kinds[i])) continue;
        if (auto match = norvel_config::match_rule_core(*core, nodes[i], links)) {
          benchmark::DoNotOptimize(match->env.transformed("SHORT"));
          ++matches;
        }
      }
      const auto end = Clock::now();
      parse_ns += std::chrono::duration<double, std::nano>(parsed - start).count();
      floor_ns += std::chrono::duration<double, std::nano>(match_start - floor_start).count();
      match_ns += std::chrono::duration<double, std::nano>(end - match_start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["parse_ms"] = parse_ns / iterations / 1e6;
    state.counters["floor_ms"] = floor_ns / iterations / 1e6;
    state.counters["match_ms"] = match_ns / iterations / 1e6;
    state.counters["pct_of_parse"] = 100.0 * match_ns / parse_ns;
  };
  benchmark::RegisterBenchmark(("RuleCore/" + subject.name).c_str(), run)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench-rule_core [benchmark flags]\n");
    return 2;
  }
  static const std::vector<Subject> subjects = {
      {"generated.py", SupportLang::Python, bench_sources::generated_python()},
      {"generated.ts", SupportLang::TypeScript, bench_sources::generated_typescript()},
  };
  for (const Subject& subject : subjects) register_subject(subject);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
