// The work of parsing the files of benchmark corpora, against the budget that stops a scan's
// parse: every file with a grammar under the folders (as the program's walker lists them) is
// parsed whole, counted as a scan's parse is counted (parser steps, bytes asked of the
// allocator, and the work of the grammar's external scanner), with no limit on the work (a file whose scanner lost a
// state is named and gives no tree). Prints, per count, the distribution of
// work per byte (over files of at least 1 KiB: on smaller ones the fixed cost of a parse dominates), the files that
// need most per byte, and the largest share of its budget that any file needs. A budget set wide enough leaves every
// share far below 1. A file named on the command line (not a folder) is parsed the way a scan parses it, within its
// budget: for each, whether it stopped, its counts against the budget and the processor time
// of its parse (on the malformed files whose parse runs away: how long the budget lets them run).
// Usage: bench-parse_work <threads> <folder or file>...
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_files.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "platform/pool/worker_pool.hpp"
#include "platform/read_file.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-norvel/language.hpp"

namespace {

struct Measured {
  const bench_corpus::CorpusFile* file = nullptr;
  std::uint64_t bytes = 0;  // of the text
  norvel_core::ParseWork spent;
  bool parsed = false;
};

constexpr std::uint64_t kSmallFile = 1024;

// One count of a file: its work per byte of text, or its share of the budget.
using Figure = double (*)(const Measured&);

void print_distribution(const char* title, const std::vector<Measured>& measured, Figure figure, bool small_too) {
  std::vector<const Measured*> kept;
  for (const Measured& m : measured) {
    if (m.parsed && (small_too || m.bytes >= kSmallFile)) kept.push_back(&m);
  }
  if (kept.empty()) return;
  std::sort(kept.begin(), kept.end(), [&](const Measured* a, const Measured* b) { return figure(*a) < figure(*b); });
  const auto at = [&](double quantile) {
    const auto index = static_cast<std::size_t>(quantile * static_cast<double>(kept.size() - 1));
    return figure(*kept[index]);
  };
  std::printf("%s (%zu files): median %.4g, 90%% %.4g, 99%% %.4g, 99.9%% %.4g, max %.4g\n", title, kept.size(), at(0.5),
              at(0.9), at(0.99), at(0.999), figure(*kept.back()));
  const std::size_t shown = std::min<std::size_t>(kept.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    const Measured& m = *kept[kept.size() - 1 - i];
    std::printf("    %.4g  %s (%llu bytes)\n", figure(m), m.file->path.c_str(),
                static_cast<unsigned long long>(m.bytes));
  }
}

double per_byte(std::uint64_t count, const Measured& m) {
  return static_cast<double>(count) / static_cast<double>(std::max<std::uint64_t>(m.bytes, 1));
}

double steps_per_byte(const Measured& m) { return per_byte(m.spent.steps, m); }
double bytes_per_byte(const Measured& m) { return per_byte(m.spent.bytes, m); }
double scanner_per_byte(const Measured& m) { return per_byte(m.spent.scanner, m); }
double steps_share(const Measured& m) {
  return static_cast<double>(m.spent.steps) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).steps);
}
double bytes_share(const Measured& m) {
  return static_cast<double>(m.spent.bytes) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).bytes);
}
double scanner_share(const Measured& m) {
  return static_cast<double>(m.spent.scanner) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).scanner);
}

// The processor time of the calling thread, in seconds.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Parses `path` as a scan does, within its budget, and prints what the parse did.
void print_budgeted_parse(const std::string& path) {
  const auto lang = norvel_language::support_lang_from_path(path);
  const auto bytes = platform::read_named_file(path);
  const auto text = bytes ? platform::Utf8View::validate(*bytes) : std::nullopt;
  if (!lang || !norvel_language::has_grammar(*lang) || !text) {
    std::printf("%s: not a readable source with a grammar\n", path.c_str());
    return;
  }
  const norvel_core::ParseWork budget = zarvek_norvel::parse_budget(text->size());
  norvel_core::ParseMeter meter{.budget = budget, .spent = {}};
  const double start = thread_seconds();
  const auto root = norvel_core::parse_text_counted(*text, *lang, {}, meter);
  const double seconds = thread_seconds() - start;
  const char* outcome = root ? "parsed" : root.error() == norvel_core::ParseError::OverBudget ? "stopped" : "no tree";
  std::printf(
      "%s (%zu bytes): %s after %.3f s of processor time; %llu steps (%.3g of the budget), %llu bytes asked "
      "(%.3g of the budget), %llu of scanner work (%.3g of the budget), %llu scanner states lost\n",
      path.c_str(), text->size(), outcome, seconds, static_cast<unsigned long long>(meter.spent.steps),
      static_cast<double>(meter.spent.steps) / static_cast<double>(budget.steps),
      static_cast<unsigned long long>(meter.spent.bytes),
      static_cast<double>(meter.spent.bytes) / static_cast<double>(budget.bytes),
      static_cast<unsigned long long>(meter.spent.scanner),
      static_cast<double>(meter.spent.scanner) / static_cast<double>(budget.scanner),
      static_cast<unsigned long long>(meter.spent.states_lost));
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc >= 3 ? std::atoi(argv[1]) : 0;
  if (threads < 1) {
    std::fprintf(stderr, "usage: bench-parse_work <threads> <folder or file>...\n");
    return 2;
  }
  std::vector<bench_corpus::CorpusFile> files;
  for (int i = 2; i < argc; ++i) {
    if (std::filesystem::is_regular_file(argv[i])) {
      print_budgeted_parse(argv[i]);
      continue;
    }
    auto listed = bench_corpus::corpus_files(argv[i], static_cast<std::size_t>(threads));
    files.insert(files.end(), listed.begin(), listed.end());
  }
  if (files.empty()) return 0;
  std::vector<Measured> measured(files.size());
  const platform::WorkerPool pool(static_cast<std::size_t>(threads));
  pool.for_each_index(files.size(), [&](std::size_t index, std::size_t) {
    Measured& m = measured[index];
    m.file = &files[index];
    const auto bytes = platform::read_named_file(m.file->path);
    if (!bytes) return;
    const auto text = platform::Utf8View::validate(*bytes);
    if (!text) return;
    m.bytes = text->size();
    norvel_core::ParseMeter meter;  // no limit on the work: the whole work of the parse
    m.parsed = norvel_core::parse_text_counted(*text, m.file->lang, {}, meter).has_value();
    m.spent = meter.spent;
  });
  std::uint64_t total = 0;
  std::size_t parsed = 0;
  for (const Measured& m : measured) {
    if (m.spent.states_lost > 0) std::printf("scanner state lost: %s\n", m.file->path.c_str());
    if (!m.parsed) continue;
    ++parsed;
    total += m.bytes;
  }
  const norvel_core::ParseWork fixed = zarvek_norvel::parse_budget(0);
  const norvel_core::ParseWork mebibyte = zarvek_norvel::parse_budget(std::size_t{1} << 20);
  std::printf("files parsed: %zu of %zu, %llu bytes\n", parsed, files.size(), static_cast<unsigned long long>(total));
  std::printf(
      "budget of a file of n bytes: %llu + %.4g n steps, %llu + %.4g n bytes asked, %llu + %.4g n of scanner work\n",
      static_cast<unsigned long long>(fixed.steps),
      static_cast<double>(mebibyte.steps - fixed.steps) / static_cast<double>(1 << 20),
      static_cast<unsigned long long>(fixed.bytes),
      static_cast<double>(mebibyte.bytes - fixed.bytes) / static_cast<double>(1 << 20),
      static_cast<unsigned long long>(fixed.scanner),
      static_cast<double>(mebibyte.scanner - fixed.scanner) / static_cast<double>(1 << 20));
  print_distribution("steps per byte", measured, steps_per_byte, false);
  print_distribution("bytes asked per byte", measured, bytes_per_byte, false);
  print_distribution("share of the steps budget", measured, steps_share, true);
  print_distribution("scanner work per byte", measured, scanner_per_byte, false);
  print_distribution("share of the bytes budget", measured, bytes_share, true);
  print_distribution("share of the scanner budget", measured, scanner_share, true);
  return 0;
}
