// Walk speed: the lint walk with one native path rule (every file selected, none read) against
// `rg --files --hidden` on the same tree in the same iteration, at 1, 2 and 8 threads, over the
// Python corpus and a generated tree of 100,000 files in 10,000 folders with 500 .gitignore
// files; and the peak memory of one walk, measured in a fresh process of its own, beside the
// memory of the program that only starts and of rg.
// Usage: bench-walk [python corpus folder] [google-benchmark flags]
// (the corpus folder defaults to ${TMPDIR:-/tmp}/zarvek-corpus/py, as ../shared/bench/corpus.sh
// builds it; the generated tree is made under the temporary folder and removed at the end).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zarvek-core/file_walk.hpp"
#include "zarvek-core/native/native_rules.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::string> g_trees;  // [0] the corpus, [1] the generated tree

zarvek_core::LintEngine path_rule_engine() {
  zarvek_core::LintEngine engine;
  engine.native_rules.push_back(zarvek_core::make_native_rule("no-utils", {}, {}));
  return engine;
}

// 100 top folders of 99 sub-folders each (10,000 folders), 10 files in each; every 20th folder
// holds a .gitignore (500 of them) that hides some of the files below it.
std::string generate_tree() {
  const fs::path root = fs::temp_directory_path() / fmt::format("zarvek-walk-bench-{}", ::getpid());
  fs::create_directories(root / ".git");
  std::size_t folder_count = 0;
  const auto fill = [&](const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < 10; ++i) {
      const char* names[] = {"mod{}.py", "gen_{}.py", "notes{}.log", "data{}.json", "keep{}.log"};
      std::ofstream(folder / fmt::format(fmt::runtime(names[i % 5]), i)) << "x = 1\n";
    }
    if (folder_count++ % 20 == 0) std::ofstream(folder / ".gitignore") << "*.log\n!keep*.log\ngen_*.py\nbuild/\n";
  };
  for (int top = 0; top < 100; ++top) {
    const fs::path folder = root / fmt::format("d{:02}", top);
    fill(folder);
    for (int sub = 0; sub < 99; ++sub) fill(folder / fmt::format("s{:02}", sub));
  }
  return root.string();
}

// Runs `program args...` with its standard output thrown away (or, with `capture`, kept); its
// wall time in milliseconds.
struct Run {
  double ms = -1;
  std::string output;
};
Run run_program(std::vector<std::string> args, bool capture = false) {
  int out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture && ::pipe(out) == 0) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Run run;
  const auto start = Clock::now();
  pid_t pid = -1;
  const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (out[1] >= 0) ::close(out[1]);
  if (spawned && out[0] >= 0) {
    char chunk[65536];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
      run.output.append(chunk, static_cast<std::size_t>(n));
  }
  if (out[0] >= 0) ::close(out[0]);
  if (!spawned) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return run;
}

Run rg_files(const std::string& tree, int threads, bool capture = false) {
  return run_program({"rg", "--files", "--hidden", "-j", std::to_string(threads), tree}, capture);
}

double walk_ms(const zarvek_core::LintEngine& engine, const std::string& tree, const platform::WorkerPool& pool,
               std::uint64_t* files = nullptr) {
  const auto start = Clock::now();
  const auto output = zarvek_core::walk_and_lint(engine, tree, tree, pool);
  const auto elapsed = Clock::now() - start;
  if (files != nullptr) *files = output.files_checked;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The peak resident memory of a fresh process of this program that walks once (or, without
// `walk`, that only starts: the floor of the program itself), as the process reports it.
double peak_rss_mb(const std::string& tree, int threads, bool walk) {
  const Run run =
      run_program({"/proc/self/exe", walk ? "--walk-once" : "--start-only", tree, std::to_string(threads)}, true);
  return run.output.empty() ? -1 : std::stod(run.output) / 1024.0;
}

// This process's peak resident memory in KiB (VmHWM: it starts afresh with each program).
long own_peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Ours and rg alternate within each iteration, so a busy machine slows both alike.
void BM_WalkVsRipgrep(benchmark::State& state) {
  const std::string& tree = g_trees[static_cast<std::size_t>(state.range(0))];
  const int threads = static_cast<int>(state.range(1));
  const auto engine = path_rule_engine();
  const platform::WorkerPool pool(static_cast<std::size_t>(threads));
  double ours = 0, rg = 0;
  std::uint64_t files = 0;
  for (auto _ : state) {
    ours += walk_ms(engine, tree, pool, &files);
    rg += rg_files(tree, threads).ms;
  }
  const Run listed = rg_files(tree, threads, true);
  const double n = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files);
  state.counters["rg_files"] = static_cast<double>(std::count(listed.output.begin(), listed.output.end(), '\n'));
  state.counters["ours_ms"] = ours / n;
  state.counters["rg_ms"] = rg / n;
  state.counters["ours_over_rg"] = ours / rg;
  state.counters["peak_rss_MB"] = peak_rss_mb(tree, threads, true);
  state.counters["floor_rss_MB"] = peak_rss_mb(tree, threads, false);
  state.SetLabel(state.range(0) == 0 ? "python corpus" : "generated 100k");
}

}  // namespace

int main(int argc, char** argv) {
  // the child processes of the memory figures
  if (argc == 4 && (std::string_view(argv[1]) == "--walk-once" || std::string_view(argv[1]) == "--start-only")) {
    if (std::string_view(argv[1]) == "--walk-once") {
      walk_ms(path_rule_engine(), argv[2], platform::WorkerPool(std::stoul(argv[3])));
    }
    fmt::print("{}\n", own_peak_rss_kb());
    return 0;
  }
  std::string corpus;
  if (argc > 1 && argv[1][0] != '-') {
    corpus = argv[1];
    --argc;
    ++argv;
    argv[0] = argv[-1];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    corpus = std::string(tmp != nullptr ? tmp : "/tmp") + "/zarvek-corpus/py";
  }
  if (!fs::is_directory(corpus)) {
    fmt::print(stderr, "bench-walk: no corpus folder {} (run ../shared/bench/corpus.sh)\n", corpus);
    return 2;
  }
  g_trees = {corpus, generate_tree()};
  for (int tree : {0, 1}) {
    for (int threads : {1, 2, 8}) {
      benchmark::RegisterBenchmark("BM_WalkVsRipgrep", BM_WalkVsRipgrep)
          ->Args({tree, threads})
          ->Iterations(10)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(g_trees[1], ignored);
  return 0;
}
