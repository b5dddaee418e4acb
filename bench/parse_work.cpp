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
// With "runaways", the same for generated malformed texts of 0.5 to 4 MB on which the parser's
// error recovery or a grammar's scanner runs away, as ratios to a floor measured in the same run;
// it fails (exit status 1) when a text asks for more memory than its budget, beyond what one
// action of the parser asks, or takes more than 2 s of processor time per MB, told by its ratio
// to the floor.
// Usage: bench-parse_work <threads> <folder or file>... | bench-parse_work runaways
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_files.hpp"
#include "generated_sources.hpp"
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
double recoveries_per_byte(const Measured& m) { return per_byte(m.spent.recoveries, m); }
double steps_share(const Measured& m) {
  return static_cast<double>(m.spent.steps) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).steps);
}
double bytes_share(const Measured& m) {
  return static_cast<double>(m.spent.bytes) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).bytes);
}
double scanner_share(const Measured& m) {
  return static_cast<double>(m.spent.scanner) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).scanner);
}
double recoveries_share(const Measured& m) {
  return static_cast<double>(m.spent.recoveries) / static_cast<double>(zarvek_norvel::parse_budget(m.bytes).recoveries);
}

// The processor time of the calling thread, in seconds.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A parse as a scan makes it, within its budget: what it did, and its processor time.
struct BudgetedParse {
  const char* outcome = "";
  double seconds = 0;
  norvel_core::ParseWork budget;
  norvel_core::ParseWork spent;
};

BudgetedParse budgeted_parse(platform::Utf8View text, norvel_language::SupportLang lang) {
  BudgetedParse parse;
  parse.budget = zarvek_norvel::parse_budget(text.size());
  norvel_core::ParseMeter meter{.budget = parse.budget, .spent = {}};
  const double start = thread_seconds();
  const auto root = norvel_core::parse_text_counted(text, lang, {}, meter);
  parse.seconds = thread_seconds() - start;
  parse.spent = meter.spent;
  parse.outcome = root                                                        ? "parsed"
                  : root.error() == norvel_core::ParseError::OverBudget       ? "stopped"
                  : root.error() == norvel_core::ParseError::ScannerStateLost ? "state lost"
                                                                              : "no tree";
  return parse;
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
  const BudgetedParse parse = budgeted_parse(*text, *lang);
  const auto share = [](std::uint64_t spent, std::uint64_t budget) {
    return static_cast<double>(spent) / static_cast<double>(budget);
  };
  std::printf(
      "%s (%zu bytes): %s after %.3f s of processor time; %llu steps (%.3g of the budget), %llu bytes asked "
      "(%.3g of the budget), %llu of scanner work (%.3g of the budget), %llu errors handled (%.3g of the budget), "
      "%llu scanner states lost\n",
      path.c_str(), text->size(), parse.outcome, parse.seconds, static_cast<unsigned long long>(parse.spent.steps),
      share(parse.spent.steps, parse.budget.steps), static_cast<unsigned long long>(parse.spent.bytes),
      share(parse.spent.bytes, parse.budget.bytes), static_cast<unsigned long long>(parse.spent.scanner),
      share(parse.spent.scanner, parse.budget.scanner), static_cast<unsigned long long>(parse.spent.recoveries),
      share(parse.spent.recoveries, parse.budget.recoveries), static_cast<unsigned long long>(parse.spent.states_lost));
}

// `piece` repeated after `head` up to about `size` bytes.
std::string repeated(const std::string& head, const std::string& piece, std::size_t size) {
  std::string text = head;
  text.reserve(size + piece.size());
  while (text.size() + piece.size() <= size) text += piece;
  return text;
}

// A malformed text whose parse runs away: `piece` repeated after `head`.
struct RunawayText {
  const char* name;
  norvel_language::SupportLang lang;
  const char* head;
  const char* piece;
};

constexpr RunawayText kRunawayTexts[] = {
    // a syntax error every few bytes: the parser handles each anew
    {"dense errors, JavaScript", norvel_language::SupportLang::JavaScript, "zzq();\nvar s = 1;\n", "a+b "},
    {"dense errors, TypeScript", norvel_language::SupportLang::TypeScript, "zzq();\nvar s = 1;\n", "a+b "},
    {"dense errors, Python", norvel_language::SupportLang::Python, "zzq()\ns = 1\n", "a+b "},
    // an error near the top whose recovery copies lists that grow with the file
    {"f-string left open, Python", norvel_language::SupportLang::Python, "s = f'{\n", "x1 = 1\n"},
    {"substitution left open, JavaScript", norvel_language::SupportLang::JavaScript, "var s = `${a} ${\n", "foo(1);\n"},
    // a grammar's scanner that reads to the end of the text at each call, or keeps what is open
    {"long brackets left open, Lua", norvel_language::SupportLang::Lua, "zzq = 1\n", "[==["},
    {"raw strings left open, Rust", norvel_language::SupportLang::Rust, "fn f(){ zzq; ", "r#\""},
    {"elements left open, HTML", norvel_language::SupportLang::Html, "<p>zzq</p>", "<div>"},
    // brackets left open to the end: the parser pops its whole stack along many paths at once
    {"brackets left open, Go", norvel_language::SupportLang::Go, "package p\nvar x = ", "(a "},
    {"brackets left open, C", norvel_language::SupportLang::C, "int x = ", "(a "},
    // an error every 20 to 30 bytes of otherwise valid code
    {"sparse errors, Go", norvel_language::SupportLang::Go, "package p\nfunc f() {\n", "\tx = a + b + c\n\ty := )\n"},
    {"sparse errors, Python", norvel_language::SupportLang::Python, "def f():\n", "    x = a + b\n    y = )\n"},
};

// What a runaway text may take: its budget of memory and what one action of the parser asks
// beyond it, and 2 s of processor time per MB. The time is held against the floor measured in
// the same run, whose processor time grows with the load of a shared machine as the text's
// does: 2 s per MB is kMostTimesTheFloor times the floor's time on the project's 8-core machine
// when nothing else runs there (about 0.2 s per MB of ordinary TypeScript, parsed within its
// budget).
constexpr std::uint64_t kOneAction = 4096;
constexpr double kMostSecondsPerMegabyte = 2.0;
constexpr double kQuietFloorSecondsPerMegabyte = 0.2;
constexpr double kMostTimesTheFloor = kMostSecondsPerMegabyte / kQuietFloorSecondsPerMegabyte;
// Timings kept at their least of this many: another process can only add time to a parse,
// whose counts are the same each time.
constexpr int kTimings = 3;

// The budgeted parse of `text`, with the least of `timings` processor times.
BudgetedParse least_time(const std::string& text, norvel_language::SupportLang lang, int timings) {
  BudgetedParse least = budgeted_parse(*platform::Utf8View::validate(text), lang);
  for (int i = 1; i < timings; ++i) {
    least.seconds = std::min(least.seconds, budgeted_parse(*platform::Utf8View::validate(text), lang).seconds);
  }
  return least;
}

double memory_share(const BudgetedParse& parse) {
  return static_cast<double>(parse.spent.bytes) / static_cast<double>(parse.budget.bytes);
}

// Each runaway text at 0.5, 1, 2 and 4 MB, parsed within its budget, against the floor: the
// budgeted parse of ordinary TypeScript of the same size, measured in the same run. The seconds
// are of processor time, and only their ratios to the floor mean something on a shared machine:
// a text fails on its ratio, timed again when over it. Returns whether every text stayed within
// its memory budget and its time.
bool print_runaways() {
  bool within = true;
  std::printf("%-36s %5s %-11s %9s %9s %8s %9s\n", "text", "MB", "outcome", "s", "s per MB", "÷ floor", "÷ memory");
  for (const std::size_t size :
       {std::size_t{500'000}, std::size_t{1'000'000}, std::size_t{2'000'000}, std::size_t{4'000'000}}) {
    const double megabytes = static_cast<double>(size) / 1e6;
    // about 29 bytes a line: enough lines to cut the floor text at `size`
    const std::string ordinary = bench_sources::generated_typescript(static_cast<int>(size / 20));
    const std::string floor_text = ordinary.substr(0, ordinary.rfind('\n', size) + 1);
    const BudgetedParse floor = least_time(floor_text, norvel_language::SupportLang::TypeScript, kTimings);
    std::printf("%-36s %5.1f %-11s %9.3f %9.3f %8.2f %9.3f\n", "floor: ordinary TypeScript", megabytes, floor.outcome,
                floor.seconds, floor.seconds / megabytes, 1.0, memory_share(floor));
    for (const RunawayText& runaway : kRunawayTexts) {
      const std::string text = repeated(runaway.head, runaway.piece, size);
      BudgetedParse parse = least_time(text, runaway.lang, 1);
      if (parse.seconds / floor.seconds > kMostTimesTheFloor) parse = least_time(text, runaway.lang, kTimings);
      const double times_the_floor = parse.seconds / floor.seconds;
      std::printf("%-36s %5.1f %-11s %9.3f %9.3f %8.2f %9.3f\n", runaway.name, megabytes, parse.outcome, parse.seconds,
                  parse.seconds / megabytes, times_the_floor, memory_share(parse));
      if (parse.spent.bytes > parse.budget.bytes + kOneAction) {
        std::fprintf(stderr, "bench-parse_work: %s at %.1f MB asked for more memory than its budget\n", runaway.name,
                     megabytes);
        within = false;
      }
      if (times_the_floor > kMostTimesTheFloor) {
        std::fprintf(stderr, "bench-parse_work: %s at %.1f MB took %.2f times the floor, more than %.0f s per MB\n",
                     runaway.name, megabytes, times_the_floor, kMostSecondsPerMegabyte);
        within = false;
      }
    }
  }
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "runaways") return print_runaways() ? 0 : 1;
  const int threads = argc >= 3 ? std::atoi(argv[1]) : 0;
  if (threads < 1) {
    std::fprintf(stderr, "usage: bench-parse_work <threads> <folder or file>... | bench-parse_work runaways\n");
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
      "budget of a file of n bytes: %llu + %.4g n steps, %llu + %.4g n bytes asked, %llu + %.4g n of scanner work, "
      "%llu + %.4g n errors handled\n",
      static_cast<unsigned long long>(fixed.steps),
      static_cast<double>(mebibyte.steps - fixed.steps) / static_cast<double>(1 << 20),
      static_cast<unsigned long long>(fixed.bytes),
      static_cast<double>(mebibyte.bytes - fixed.bytes) / static_cast<double>(1 << 20),
      static_cast<unsigned long long>(fixed.scanner),
      static_cast<double>(mebibyte.scanner - fixed.scanner) / static_cast<double>(1 << 20),
      static_cast<unsigned long long>(fixed.recoveries),
      static_cast<double>(mebibyte.recoveries - fixed.recoveries) / static_cast<double>(1 << 20));
  print_distribution("steps per byte", measured, steps_per_byte, false);
  print_distribution("bytes asked per byte", measured, bytes_per_byte, false);
  print_distribution("share of the steps budget", measured, steps_share, true);
  print_distribution("scanner work per byte", measured, scanner_per_byte, false);
  print_distribution("share of the bytes budget", measured, bytes_share, true);
  print_distribution("share of the scanner budget", measured, scanner_share, true);
  print_distribution("errors handled per byte", measured, recoveries_per_byte, false);
  print_distribution("share of the errors budget", measured, recoveries_share, true);
  return 0;
}
