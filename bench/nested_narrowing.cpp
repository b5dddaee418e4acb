// Region narrowing on deeply nested code against the whole parse it means to avoid: one rule
// (`console.$M($$$)`, or `print($$$A)` for Python) over a generated file of 60 function blocks
// nested in each other with one hit at the bottom, scanned with regions and without them
// (`--no-regions`), the two legs alternated round by round in one run. Narrowing reads a kept
// region once for all the levels of blocks in it, so a file nested this deep must cost no more
// with regions than without.
//
// Shapes: "spread" puts ordinary statements before and after the inner function at every level
// and the hit in the innermost one; "deepest" puts all of them in the innermost function and the
// hit after them, at the bottom of the nest; "python" is the spread shape with `def`.
//
// Usage: bench-nested_narrowing   Env: SIZE_MB (default 32), LEVELS (default 60), ROUNDS (default 5)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "clock_seconds.hpp"

#include "norvel-language/support_lang.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-norvel/rule_loading.hpp"
#include "zarvek-norvel/scan.hpp"

namespace {

using norvel_language::SupportLang;

std::size_t env_number(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

struct Shape {
  std::string name;
  std::string path;
  std::string text;
};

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

// The same in Python: each level a `def` indented one more step.
std::string nested_python(std::size_t levels, std::size_t size) {
  const std::size_t per_level_lines = size / levels / 2 / 40;
  std::string text;
  const auto statements = [&](std::size_t depth) {
    const std::string line = std::string(4 * depth, ' ') + "v = a + b * 2 - (c / d)\n";
    return repeated(line, per_level_lines);
  };
  for (std::size_t i = 0; i < levels; ++i) {
    text += std::string(4 * i, ' ') + fmt::format("def f{}():\n", i) + statements(i + 1);
  }
  text += std::string(4 * levels, ' ') + "print(1)\n";
  for (std::size_t i = levels; i > 0; --i) text += statements(i);
  return text;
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

Scanned scan(const zarvek_norvel::NorvelRuleSet& set, const Shape& shape) {
  const double started = thread_seconds();
  const auto findings = zarvek_norvel::scan_file(set, shape.path, *platform::Utf8View::validate(shape.text));
  return Scanned{thread_seconds() - started, findings.size()};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const std::size_t size = env_number("SIZE_MB", 32) << 20;
  const std::size_t levels = env_number("LEVELS", 60);
  const std::size_t rounds = std::max<std::size_t>(1, env_number("ROUNDS", 5));
  const std::vector<Shape> shapes = {
      {"spread", "nested.js", nested_javascript(levels, size, true)},
      {"deepest", "nested.js", nested_javascript(levels, size, false)},
      {"python", "nested.py", nested_python(levels, size)},
  };
  fmt::print("{} levels, {} rounds, processor seconds of the scanning thread (medians)\n", levels, rounds);
  fmt::print("{:<8} {:>8} {:>10} {:>12} {:>7} {:>14} {:>9}\n", "shape", "MB", "regions s", "no-regions s", "ratio",
             "parsed/size", "findings");
  for (const Shape& shape : shapes) {
    std::vector<double> with, without, ratios;
    std::size_t findings_with = 0, findings_without = 0;
    double parsed_share = 0;
    for (std::size_t round = 0; round < rounds; ++round) {
      const auto regions_set = rule_set(true);
      const auto whole_set = rule_set(false);
      // alternate which leg goes first, so neither always meets a warmer machine
      const bool regions_first = round % 2 == 0;
      Scanned a = scan(regions_first ? regions_set : whole_set, shape);
      Scanned b = scan(regions_first ? whole_set : regions_set, shape);
      if (!regions_first) std::swap(a, b);
      with.push_back(a.seconds);
      without.push_back(b.seconds);
      ratios.push_back(a.seconds / b.seconds);
      findings_with = a.findings;
      findings_without = b.findings;
      parsed_share = static_cast<double>(regions_set.counters().bytes_parsed.load()) / shape.text.size();
    }
    if (findings_with != findings_without) {
      fmt::print(stderr, "bench-nested_narrowing: {}: {} findings with regions, {} without\n", shape.name,
                 findings_with, findings_without);
      return 1;
    }
    fmt::print("{:<8} {:>8.1f} {:>10.3f} {:>12.3f} {:>7.3f} {:>14.3f} {:>9}\n", shape.name, shape.text.size() / 1e6,
               median(with), median(without), median(ratios), parsed_share, findings_with);
  }
  fmt::print(
      "\nratio: with regions / without, median of the rounds' ratios; parsed/size: bytes the region leg "
      "parsed / the file's size\n");
  return 0;
}
