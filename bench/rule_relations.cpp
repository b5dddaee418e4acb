// Relational and nthChild rules against the parse of the same text, at two sizes ten times
// apart: a long JSON array, a long JavaScript file, deeply nested JavaScript brackets, and
// JavaScript statements in a row under utilities that reach themselves through `follows` and
// `precedes` (each statement's match goes through all the statements before or after it).
// Each rule runs as a scan runs it: the thread's links record the new tree, then every node of
// the rule's candidate kinds is tried in pre-order. Parse and rule legs are timed in rounds
// after a warm-up round, alternating which leg goes first; the table gives medians, the rule's
// cost as a share of the parse, and how much faster than the parse it grows with size.
// Usage: bench-rule_relations [rounds]   (default 5)
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/match_rule.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-config/rule_core_reader.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "platform/yaml/reader.hpp"

namespace {

using norvel_language::SupportLang;
using Clock = std::chrono::steady_clock;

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

// `depth` arrays, each the only element of the one around it, with a number at the bottom.
std::string nested_brackets(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + "1" + std::string(static_cast<std::size_t>(depth), ']') +
         ";\n";
}

// `count` statements in a row, the last one calling `k`.
std::string statements(int count) {
  std::string out;
  for (int i = 1; i < count; ++i) out += "f(1);\n";
  return out + "k(1);\n";
}

// A rule object (`{...}`) or a rule core (`utils: ...` and `rule: ...`); the core keeps alive the
// utilities its rule names.
norvel_config::RuleCore compile(const std::string& yaml, SupportLang lang) {
  const std::string text = yaml.starts_with("{") ? "rule: " + yaml : yaml;
  auto docs = platform::yaml::read_yaml_documents(text);
  auto value = platform::yaml::to_value_tree(docs.at(0)->root, "");
  auto core = norvel_config::read_serializable_rule_core(*value);
  if (!core) {
    std::fprintf(stderr, "cannot read rule %s\n", yaml.c_str());
    std::exit(2);
  }
  auto built = norvel_config::build_rule_core(*core, {lang});
  if (!built) {
    std::fprintf(stderr, "cannot build rule %s\n", yaml.c_str());
    std::exit(2);
  }
  return std::move(*built);
}

struct Input {
  std::string name;
  SupportLang lang;
  std::string small;
  std::string large;
  std::vector<std::string> rules;
};

std::vector<Input> inputs() {
  return {
      {"array",
       SupportLang::Json,
       big_array(10000),
       big_array(100000),
       {"{kind: number, inside: {kind: document, stopBy: end}}", "{kind: array, has: {regex: '^99999$', stopBy: end}}",
        "{kind: number, follows: {kind: number}}", "{kind: number, follows: {regex: '^-', stopBy: end}}",
        "{kind: number, nthChild: '2n+1'}", "{kind: number, nthChild: {position: '2n+1', ofRule: {regex: '5$'}}}"}},
      {"script",
       SupportLang::JavaScript,
       big_script(2000),
       big_script(20000),
       {"{kind: identifier, inside: {kind: function_declaration, stopBy: end}}",
        "{kind: function_declaration, has: {kind: call_expression, stopBy: end}}",
        "{kind: statement_block, has: {kind: number, stopBy: end}}", "{kind: identifier, follows: {regex: '^,$'}}",
        "{kind: identifier, nthChild: {position: 2, reverse: true}}",
        "{kind: identifier, nthChild: {position: 1, ofRule: {kind: identifier}}}"}},
      {"nested",
       SupportLang::JavaScript,
       nested_brackets(10000),
       nested_brackets(100000),
       {"{kind: array, nthChild: 1}", "{kind: array, inside: {kind: expression_statement}}",
        "{kind: array, follows: {regex: '^\\[$'}}", "{kind: array, inside: {kind: program, stopBy: end}}",
        "{kind: array, has: {kind: number, stopBy: end}}",
        "{kind: array, nthChild: {position: 1, ofRule: {kind: array}}}"}},
      {"chain",
       SupportLang::JavaScript,
       statements(1000),
       statements(10000),
       {"utils: {c: {all: [{kind: expression_statement}, {has: {kind: number, stopBy: end}}, {any: [{not: {follows: "
        "{kind: expression_statement}}}, {follows: {matches: c}}]}]}}\nrule: {matches: c}",
        "utils: {d: {any: [{regex: '^k'}, {all: [{kind: expression_statement}, {precedes: {matches: d}}]}]}}\n"
        "rule: {kind: expression_statement, matches: d}",
        "utils: {e: {any: [{pattern: 'k($A);'}, {all: [{kind: expression_statement}, {precedes: {matches: e}}]}]}}\n"
        "rule: {kind: expression_statement, matches: e}"}},
  };
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One parse, with the tree released inside the timed span.
double time_parse(const std::string& text, SupportLang lang) {
  const auto start = Clock::now();
  auto root = norvel_core::parse_text(*platform::Utf8View::validate(text), lang);
  benchmark::DoNotOptimize(root);
  root = std::unexpected(norvel_core::ParseError::NoTree);
  return ms_since(start);
}

// One scan of a freshly parsed tree: record its links, then try every candidate in pre-order.
double time_rule(const norvel_config::NorvelRule& rule, const std::optional<norvel_config::KindSet>& kinds,
                 const norvel_core::SyntaxRoot& root, norvel_config::TreeLinks& links, std::size_t& matched) {
  const norvel_core::MetaVarEnv empty;
  const auto start = Clock::now();
  links.use_tree(root.root());
  matched = 0;
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    if (kinds && !kinds->contains(links.kind(i))) continue;
    norvel_core::EnvView env(empty);
    if (norvel_config::match_rule(rule, links.site(i), env, links)) ++matched;
  }
  return ms_since(start);
}

struct Figures {
  double parse_ms;
  double rule_ms;
  std::size_t matched;
};

// Medians of `rounds` interleaved rounds after one warm-up round; each round parses the tree
// the rule leg scans beforehand, untimed, so the links always meet a new tree.
Figures measure(const norvel_config::NorvelRule& rule, const std::string& text, SupportLang lang, int rounds,
                norvel_config::TreeLinks& links) {
  const auto kinds = norvel_config::rule_candidate_kinds(rule);
  std::vector<double> parses;
  std::vector<double> scans;
  std::size_t matched = 0;
  for (int round = -1; round < rounds; ++round) {
    const auto root = *norvel_core::parse_text(*platform::Utf8View::validate(text), lang);
    double parse_ms = 0;
    double rule_ms = 0;
    if (round % 2 == 0) {
      parse_ms = time_parse(text, lang);
      rule_ms = time_rule(rule, kinds, root, links, matched);
    } else {
      rule_ms = time_rule(rule, kinds, root, links, matched);
      parse_ms = time_parse(text, lang);
    }
    if (round < 0) continue;
    parses.push_back(parse_ms);
    scans.push_back(rule_ms);
  }
  return {median(parses), median(scans), matched};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (argc > 2 || rounds < 1) {
    std::fprintf(stderr, "usage: bench-rule_relations [rounds]\n");
    return 2;
  }
  norvel_config::TreeLinks links;  // the scanning thread's, kept across files as a scan keeps it
  std::printf("%-74s %9s %9s %9s %9s %9s %8s %8s\n", "input / rule", "matched", "parse ms", "rule ms", "parse ms",
              "rule ms", "rule /", "growth");
  std::printf("%-74s %9s %9s %9s %9s %9s %8s %8s\n", "", "(large)", "small", "small", "large", "large", "parse",
              "vs parse");
  for (const Input& input : inputs()) {
    for (const std::string& yaml : input.rules) {
      const norvel_config::RuleCore core = compile(yaml, input.lang);
      const norvel_config::NorvelRule& rule = core.rule;
      const Figures small = measure(rule, input.small, input.lang, rounds, links);
      const Figures large = measure(rule, input.large, input.lang, rounds, links);
      const double growth = (large.rule_ms / small.rule_ms) / (large.parse_ms / small.parse_ms);
      std::string label = input.name + " " + yaml;
      std::replace(label.begin(), label.end(), '\n', ' ');
      std::printf("%-74s %9zu %9.2f %9.2f %9.2f %9.2f %8.3f %8.2f\n", label.c_str(), large.matched, small.parse_ms,
                  small.rule_ms, large.parse_ms, large.rule_ms, large.rule_ms / large.parse_ms, growth);
      std::fflush(stdout);
    }
  }
  return 0;
}
