// Crafted texts for the raw-text stages of a scan: token chains (anchor words over long gap
// runs, unclosed and deeply nested comments) and the statement scanners of partial parses (dense
// "#", "/", backquotes, unterminated strings and comments, 100,000-deep brackets, JSX). Each runs at
// several sizes; the fitted complexity and the time per byte show whether the cost stays linear.
// One leg scans ordinary code: a generated 9 MB JavaScript bundle, the size of the largest files
// of real trees, whose time per byte is the scanner's cost on the files it meets most; two more
// read the comments around a suppression directive in it.
// Usage: bench-adversarial [google-benchmark flags]
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "generated_sources.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-core/suppress/grammar_comments.hpp"
#include "zarvek-norvel/chain_evaluation.hpp"
#include "zarvek-norvel/chains.hpp"
#include "zarvek-norvel/js_regions.hpp"
#include "zarvek-norvel/python_regions.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::Chain;
using zarvek_norvel::ChainMatcher;

// `unit` repeated up to `size` bytes, then `tail`.
std::string repeated(const std::string& unit, std::size_t size, const std::string& tail = "") {
  std::string text;
  text.reserve(size + unit.size() + tail.size());
  while (text.size() < size) text += unit;
  return text + tail;
}

std::string nested(const std::string& open, const std::string& close, std::size_t size) {
  const std::size_t depth = size / (open.size() + close.size());
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

ChainMatcher matcher_of(SupportLang lang, std::vector<Chain> chains) {
  ChainMatcher matcher = zarvek_norvel::start_chain_matcher(lang);
  for (Chain& chain : chains) zarvek_norvel::intern_chain(matcher, std::move(chain));
  return *zarvek_norvel::finish_chain_matcher(std::move(matcher));
}

struct ChainCase {
  const char* name;
  SupportLang lang;
  Chain chain;
  std::function<std::string(std::size_t)> text;
};

const std::vector<ChainCase>& chain_cases() {
  static const std::vector<ChainCase> cases = {
      {"anchor_words_over_keyword_gaps", SupportLang::JavaScript, Chain{{"return", "("}, 0},
       [](std::size_t n) { return repeated("return ", n); }},
      {"anchor_words_then_the_link", SupportLang::JavaScript, Chain{{"return", "("}, 0},
       [](std::size_t n) { return repeated("return ", n, "("); }},
      {"backward_links_over_keywords", SupportLang::JavaScript, Chain{{"(", "return"}, 1},
       [](std::size_t n) { return repeated("return ", n); }},
      {"unclosed_block_comments", SupportLang::JavaScript, Chain{{"foo", "("}, 0},
       [](std::size_t n) { return repeated("foo /* ", n); }},
      {"closed_block_comments", SupportLang::JavaScript, Chain{{"(", "foo"}, 1},
       [](std::size_t n) { return repeated("/* a */ foo ", n); }},
      {"dense_line_comments", SupportLang::Python, Chain{{"(", "foo"}, 1},
       [](std::size_t n) { return repeated("foo # # # #\n", n); }},
      {"one_long_line_of_markers", SupportLang::JavaScript, Chain{{")", "foo"}, 1},
       [](std::size_t n) { return repeated("foo // ", n, "\n"); }},
      {"lua_long_comments", SupportLang::Lua, Chain{{"foo", "("}, 0},
       [](std::size_t n) { return repeated("foo --[[ ", n); }},
      {"rust_deep_nesting", SupportLang::Rust, Chain{{"foo", "("}, 0},
       [](std::size_t n) { return "foo " + nested("/*", "*/", n) + " bar"; }},
      {"line_continuations", SupportLang::Bash, Chain{{"echo", "x"}, 0},
       [](std::size_t n) { return repeated("echo \\\n", n); }},
  };
  return cases;
}

void BM_Chains(benchmark::State& state, const ChainCase* c) {
  const ChainMatcher matcher = matcher_of(c->lang, {c->chain});
  const std::string text = c->text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto evaluation = zarvek_norvel::evaluate_chains(matcher, text);
    benchmark::DoNotOptimize(evaluation);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

struct RegionCase {
  const char* name;
  bool python;
  std::function<std::string(std::size_t)> text;
};

const std::vector<RegionCase>& region_cases() {
  static const std::vector<RegionCase> cases = {
      {"js_dense_slashes", false, [](std::size_t n) { return repeated("a / b /c/ / ", n); }},
      {"js_backquotes", false, [](std::size_t n) { return repeated("`${`${", n); }},
      {"js_unterminated_strings", false, [](std::size_t n) { return repeated("'a\n\"b\n", n); }},
      {"js_unterminated_comment", false, [](std::size_t n) { return "/*" + repeated("let a;\n", n); }},
      {"js_deep_brackets", false, [](std::size_t n) { return nested("({[", "]})", n); }},
      {"js_deep_jsx", false, [](std::size_t n) { return "x = " + nested("<a b={", "}></a>", n); }},
      {"js_dense_jsx", false, [](std::size_t n) { return repeated("x = <a b=\"'\">`{c}<b/></a>;\n", n); }},
      {"js_statements", false, [](std::size_t n) { return repeated("let a = 1;\n", n); }},
      {"python_dense_hashes", true, [](std::size_t n) { return repeated("# # #\n#\n", n); }},
      {"python_unterminated_strings", true, [](std::size_t n) { return repeated("'a\n\"\"\"b\n", n); }},
      {"python_deep_brackets", true, [](std::size_t n) { return nested("([{", "}])", n); }},
      {"python_deep_indentation", true,
       [](std::size_t n) {
         std::string text;
         for (std::size_t depth = 0; text.size() < n; ++depth) text += std::string(depth % 2000, ' ') + "if x:\n";
         return text;
       }},
  };
  return cases;
}

void BM_Regions(benchmark::State& state, const RegionCase* c) {
  const std::string text = c->text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto scan = c->python
                    ? zarvek_norvel::python_regions(text, 0, text.size(), 0, 0)
                    : zarvek_norvel::js_regions(text, 0, text.size(), 0, false, zarvek_norvel::JsDialect::JavaScript);
    benchmark::DoNotOptimize(scan);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

// The statement scan of a large ordinary file, top level and nested, as a partial parse of it
// begins.
void BM_RegionsOfABundle(benchmark::State& state) {
  const std::string text = bench_sources::generated_javascript(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto scan = zarvek_norvel::js_regions(text, 0, text.size(), 0, false, zarvek_norvel::JsDialect::JavaScript);
    if (scan.suspect) state.SkipWithError("the generated bundle is suspect");
    benchmark::DoNotOptimize(scan);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_RegionsOfABundle)->Name("regions/js_bundle")->Arg(9 << 20)->Unit(benchmark::kMillisecond);

// The comments that the suppression scan reads in the same bundle with one directive after its
// end, or on a line in the middle of its body: the statement scan and a parse of the lines around
// the directive, which the leg above measures the scan of.
void BM_CommentsOfABundle(benchmark::State& state, bool middle) {
  const std::string directive = "// zarvek: ignore[r]\n";
  std::string text = bench_sources::generated_javascript(static_cast<std::size_t>(state.range(0)));
  const std::size_t in_body = text.find("\n    function", text.size() / 2);
  if (middle && in_body == std::string::npos) state.SkipWithError("the generated bundle holds no function");
  text.insert(middle && in_body != std::string::npos ? in_body + 1 : text.size(), directive);
  const platform::Utf8View view = *platform::Utf8View::validate(text);
  const std::vector<std::string_view> markers = {"zarvek:"};
  for (auto _ : state) {
    zarvek_core::CommentParse took;
    auto spans = zarvek_core::slash_file_comment_spans("bundle.js", view, {}, markers, &took);
    if (!took.regions) state.SkipWithError("the comments were not read around the directive");
    benchmark::DoNotOptimize(spans);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK_CAPTURE(BM_CommentsOfABundle, after_end, false)
    ->Name("comments/js_bundle_directive_after_end")
    ->Arg(9 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CommentsOfABundle, in_body, true)
    ->Name("comments/js_bundle_directive_in_body")
    ->Arg(9 << 20)
    ->Unit(benchmark::kMillisecond);

const bool registered = [] {
  for (const ChainCase& c : chain_cases()) {
    benchmark::RegisterBenchmark((std::string("chains/") + c.name).c_str(), BM_Chains, &c)
        ->RangeMultiplier(4)
        ->Range(64 << 10, 1 << 20)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
  }
  for (const RegionCase& c : region_cases()) {
    benchmark::RegisterBenchmark((std::string("regions/") + c.name).c_str(), BM_Regions, &c)
        ->RangeMultiplier(4)
        ->Range(64 << 10, 1 << 20)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
