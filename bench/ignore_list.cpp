// The ignore matcher over long ignore files: 1,000, 10,000 and 100,000 lines of two shapes,
// asked about 20,000 generated paths the way a walk asks a file (the path and the folders
// above it).
// - mixed: four wildcard shapes that run as expressions (none is a plain name, prefix, suffix
//   or literal path), as a generated .gitignore of a large tree may hold;
// - qrun: `**/` followed by a run of 200 `?` and `*N`, the shape whose automata grow with the
//   run (matched directly).
// In the same run: the floor, a list of as many plain names (table lookups only), and the
// peer, `git check-ignore --stdin` on the same file and paths (its start and its reading of the
// file included, as ours is in build_ms).
// Memory: the resident memory that the built list adds, before and after the paths are asked
// (its automata keep states up to their budget); the peak of a child process over its start
// while it builds the list and asks every path once; and git's peak over the same work.
// Usage: bench-ignore_list [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/glob/ignore_list.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::glob::IgnoreList;
using platform::glob::Verdict;

constexpr int kPaths = 20000;

std::string wildcard_line(int i) {
  switch (i % 4) {
    case 0: return fmt::format("p{}*q{}.tmp", i, i);
    case 1: return fmt::format("src/x{}?/**/y[0-9]*.py", i);
    case 2: return fmt::format("**/cache{}/**/*.py[cod]", i);
    default: return fmt::format("[a-z]*{}[!x]?.log", i);
  }
}

enum Shape { kMixed = 0, kQuestionRun = 1 };

constexpr std::size_t kRun = 200;

std::string question_run_line(int i) { return fmt::format("**/{}*{}", std::string(kRun, '?'), i); }

std::vector<std::string> wildcard_lines(int count, Shape shape) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(shape == kMixed ? wildcard_line(i) : question_run_line(i));
  return lines;
}

std::vector<std::string> name_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(fmt::format("name{}.tmp", i));
  return lines;
}

// Paths of one to five components from a fixed sequence; a few hit lines of every shape.
std::vector<std::string> generated_paths() {
  const char* parts[] = {"src", "lib", "pkg", "tests", "cache12", "x17a", "docs", "build", "y7.py", "mod.py"};
  std::uint64_t state = 42;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  std::vector<std::string> paths;
  for (int i = 0; i < kPaths; ++i) {
    std::string path;
    const auto depth = 1 + next(5);
    for (std::uint64_t k = 0; k < depth; ++k) {
      if (k > 0) path += '/';
      path += parts[next(10)];
      if (next(3) == 0) path += std::to_string(next(2000));
    }
    if (next(4) == 0) path += fmt::format("/p{}xq{}.tmp", next(1000) * 4, next(1000) * 4);
    // a few names long enough for the runs of `?`, some ending in a number that one names
    if (next(50) == 0) path += fmt::format("/{}{}", std::string(kRun - 10 + next(30), 'n'), next(200));
    paths.push_back(std::move(path));
  }
  return paths;
}

IgnoreList build(const std::vector<std::string>& lines) {
  IgnoreList::Builder builder({.with_parents = false});
  for (const auto& line : lines) (void)builder.add_line(line);
  return std::move(*std::move(builder).build());
}

long status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stol(line.substr(std::string_view(key).size()));
  }
  return -1;
}

// The resident memory of the process (the allocator serving it is not glibc's, whose heap
// counters would read nothing).
double resident_mb() { return static_cast<double>(status_kb("VmRSS:")) / 1024.0; }

// Asks every path as a walk asks a file; the number of ignored ones.
std::size_t ask_all(const IgnoreList& list, const std::vector<std::string>& paths) {
  std::size_t ignored = 0;
  for (const auto& path : paths) ignored += list.verdict_with_parents(path) == Verdict::Matched ? 1 : 0;
  return ignored;
}

// The peak resident memory, over the process's own at its start, of a child that builds the
// list and asks every path once.
double build_peak_mb(const std::vector<std::string>& lines, const std::vector<std::string>& paths) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    const long before = status_kb("VmRSS:");
    const IgnoreList list = build(lines);
    benchmark::DoNotOptimize(ask_all(list, paths));
    const std::string text = std::to_string(status_kb("VmHWM:") - before);
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(list.empty() ? 1 : 0);
  }
  ::close(out[1]);
  std::string text;
  char chunk[64];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text.empty() ? -1 : std::stod(text) / 1024.0;
}

struct GitRun {
  double ms = -1;
  std::size_t ignored = 0;
  double peak_mb = -1;
};

// Runs `git check-ignore --stdin` in `root` with `input` on its standard input and `output` as
// its standard output: wall time and peak resident memory.
GitRun run_check_ignore(const fs::path& root, const fs::path& input, const fs::path& output) {
  GitRun run;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(127);
    ::execlp("git", "git", "-C", root.c_str(), "check-ignore", "--stdin", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // exits 1 when nothing is ignored
  return run;
}

// `git check-ignore --stdin` in a fresh repository with the lines as its .gitignore: wall
// time, the number of paths it calls ignored, and its peak memory.
GitRun git_check_ignore(const std::vector<std::string>& lines, const std::vector<std::string>& paths) {
  const fs::path root = fs::temp_directory_path() / fmt::format("zarvek-ignore-bench-{}", ::getpid());
  fs::create_directories(root);
  const std::string init = fmt::format("git init -q '{}'", root.string());
  if (std::system(init.c_str()) != 0) return {};
  std::ofstream gitignore(root / ".gitignore");
  for (const auto& line : lines) gitignore << line << '\n';
  gitignore.close();
  std::ofstream listed(root / "paths.txt");
  for (const auto& path : paths) listed << path << '\n';
  listed.close();
  GitRun run = run_check_ignore(root, root / "paths.txt", root / "ignored.txt");
  std::ifstream result(root / "ignored.txt");
  for (std::string line; std::getline(result, line);) ++run.ignored;
  std::error_code error;
  fs::remove_all(root, error);
  return run;
}

void BM_IgnoreList(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<std::string> lines = wildcard_lines(count, shape);
  const std::vector<std::string> paths = generated_paths();

  const IgnoreList floor = build(name_lines(count));
  const double resident_before = resident_mb();
  const auto start = Clock::now();
  const IgnoreList list = build(lines);
  const double build_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double held_mb = resident_mb() - resident_before;

  double ours = 0, floor_time = 0;
  std::size_t ignored = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ignored = ask_all(list, paths);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(ask_all(floor, paths));
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
    floor_time += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double asked = static_cast<double>(state.iterations()) * kPaths;
  const GitRun git = git_check_ignore(lines, paths);
  state.SetLabel(shape == kMixed ? "mixed" : "qrun");
  state.counters["lines"] = count;
  state.counters["build_ms"] = build_ms;
  state.counters["ns_per_path"] = ours / asked;
  state.counters["floor_ns_per_path"] = floor_time / asked;
  state.counters["ns_per_path_per_1k_lines"] = ours / asked / (count / 1000.0);
  state.counters["ours_over_floor"] = ours / floor_time;
  // ours with its build against git with its start and reading, over the same paths once
  state.counters["git_ms"] = git.ms;
  state.counters["ours_over_git"] = (build_ms + ours / state.iterations() / 1e6) / git.ms;
  state.counters["held_MB"] = held_mb;
  // with the states its automata made for the paths asked
  state.counters["held_after_asking_MB"] = resident_mb() - resident_before;
  state.counters["held_B_per_line"] = held_mb * 1024 * 1024 / count;
  const double peak_mb = build_peak_mb(lines, paths);
  state.counters["peak_MB"] = peak_mb;
  state.counters["git_peak_MB"] = git.peak_mb;
  state.counters["peak_over_git"] = peak_mb / git.peak_mb;
  state.counters["ignored"] = static_cast<double>(ignored);
  state.counters["git_ignored"] = static_cast<double>(git.ignored);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Shape shape : {kMixed, kQuestionRun}) {
    for (const int lines : {1000, 10000, 100000}) {
      benchmark::RegisterBenchmark("BM_IgnoreList", BM_IgnoreList)
          ->Args({shape, lines})
          ->ArgNames({"qrun", "lines"})
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
