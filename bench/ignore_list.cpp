// The ignore matcher over long ignore files: 1,000, 10,000 and 100,000 wildcard lines (four
// shapes that run as expressions: none is a plain name, prefix, suffix or literal path, as a
// generated .gitignore of a large tree may hold), asked about 20,000 generated paths the way
// a walk asks a file (the path and the folders above it). In the same run: the floor, a list
// of as many plain names (table lookups only), and the peer, `git check-ignore --stdin` on the
// same file and paths (its start and its reading of the file included, as ours is in build_ms).
// Memory: the heap the built list holds, before and after the paths are asked (its automata
// keep states up to their budget), and the peak of a child process over its start while it
// builds the list once.
// Usage: bench-ignore_list [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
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

std::vector<std::string> wildcard_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(wildcard_line(i));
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
    paths.push_back(std::move(path));
  }
  return paths;
}

IgnoreList build(const std::vector<std::string>& lines) {
  IgnoreList::Builder builder({.leave_out_too_large = true, .with_parents = false});
  for (const auto& line : lines) (void)builder.add_line(line);
  return std::move(*std::move(builder).build());
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

long status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stol(line.substr(std::string_view(key).size()));
  }
  return -1;
}

// The peak resident memory, over the process's own at its start, of a child that builds the
// list once.
double build_peak_mb(const std::vector<std::string>& lines) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    const long before = status_kb("VmRSS:");
    const IgnoreList list = build(lines);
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

// Asks every path as a walk asks a file; the number of ignored ones.
std::size_t ask_all(const IgnoreList& list, const std::vector<std::string>& paths) {
  std::size_t ignored = 0;
  for (const auto& path : paths) ignored += list.verdict_with_parents(path) == Verdict::Matched ? 1 : 0;
  return ignored;
}

// `git check-ignore --stdin` in a fresh repository with the lines as its .gitignore: wall time
// in milliseconds and the number of paths it calls ignored.
std::pair<double, std::size_t> git_check_ignore(const std::vector<std::string>& lines,
                                                const std::vector<std::string>& paths) {
  const fs::path root = fs::temp_directory_path() / fmt::format("zarvek-ignore-bench-{}", ::getpid());
  fs::create_directories(root);
  const std::string init = fmt::format("git init -q '{}'", root.string());
  if (std::system(init.c_str()) != 0) return {-1, 0};
  std::ofstream gitignore(root / ".gitignore");
  for (const auto& line : lines) gitignore << line << '\n';
  gitignore.close();
  std::ofstream listed(root / "paths.txt");
  for (const auto& path : paths) listed << path << '\n';
  listed.close();
  const std::string command =
      fmt::format("cd '{}' && git check-ignore --stdin < paths.txt > ignored.txt", root.string());
  const auto start = Clock::now();
  (void)std::system(command.c_str());  // exits 1 when nothing is ignored
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::size_t ignored = 0;
  std::ifstream result(root / "ignored.txt");
  for (std::string line; std::getline(result, line);) ++ignored;
  std::error_code error;
  fs::remove_all(root, error);
  return {ms, ignored};
}

void BM_IgnoreList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<std::string> lines = wildcard_lines(count);
  const std::vector<std::string> paths = generated_paths();

  const IgnoreList floor = build(name_lines(count));
  const std::size_t heap_before = heap_in_use();
  const auto start = Clock::now();
  const IgnoreList list = build(lines);
  const double build_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double held_mb = static_cast<double>(heap_in_use() - heap_before) / (1024.0 * 1024.0);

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
  const auto [git_ms, git_ignored] = git_check_ignore(lines, paths);
  state.counters["lines"] = count;
  state.counters["build_ms"] = build_ms;
  state.counters["ns_per_path"] = ours / asked;
  state.counters["floor_ns_per_path"] = floor_time / asked;
  state.counters["ns_per_path_per_1k_lines"] = ours / asked / (count / 1000.0);
  state.counters["ours_over_floor"] = ours / floor_time;
  // ours with its build against git with its start and reading, over the same paths once
  state.counters["git_ms"] = git_ms;
  state.counters["ours_over_git"] = (build_ms + ours / state.iterations() / 1e6) / git_ms;
  state.counters["held_MB"] = held_mb;
  // with the states its automata made for the paths asked
  state.counters["held_after_asking_MB"] = static_cast<double>(heap_in_use() - heap_before) / (1024.0 * 1024.0);
  state.counters["held_B_per_line"] = held_mb * 1024 * 1024 / count;
  state.counters["build_peak_MB"] = build_peak_mb(lines);
  state.counters["ignored"] = static_cast<double>(ignored);
  state.counters["git_ignored"] = static_cast<double>(git_ignored);
}

}  // namespace

int main(int argc, char** argv) {
  for (const int lines : {1000, 10000, 100000}) {
    benchmark::RegisterBenchmark("BM_IgnoreList", BM_IgnoreList)
        ->Arg(lines)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
