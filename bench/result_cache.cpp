// Result cache costs: saving and loading a cache of 100,000 files, each against the floor of
// writing or reading the same bytes as a plain file; and BLAKE3 hashing of files against
// reading them. Usage: bench-result_cache [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/hash/blake3.hpp"
#include "platform/io/folder_at.hpp"
#include "platform/read_file.hpp"
#include "zarvek-core/cache/cache_key.hpp"
#include "zarvek-core/cache/result_cache.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zarvek_core::Diagnostic;

// Also the count that BM_LoadOverPlainRead expects back from a loaded cache.
constexpr std::size_t kEntries = 100000;
constexpr std::size_t kHashFiles = 2000;
// 32 KiB a file, so one pass over the 2,000 files covers 65,536,000 bytes.
constexpr std::size_t kHashFileSize = 32 * 1024;

// Set once by main before make_files and the benchmarks run; what they write goes beneath it, and
// main removes it at the end.
fs::path g_folder;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 100,000 files of a tree: seven in ten without findings, the others with one or two.
zarvek_core::CacheEntries make_entries() {
  zarvek_core::CacheEntries entries;
  entries.reserve(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::string path = fmt::format("src/package{}/module_{}.py", i / 100, i);
    std::vector<Diagnostic> findings;
    // The last digit of i sets the number of findings: 0 to 6 give none, 7 gives one, 8 two and 9
    // three. The test comes first because the subtraction is unsigned and would wrap around for
    // digits below 6.
    for (std::size_t k = 0; k < (i % 10 < 7 ? 0 : i % 10 - 6); ++k) {
      Diagnostic d;
      d.path = path;
      d.rule = k == 0 ? "no-print" : "unused-suppression";
      d.severity = zarvek_core::DiagnosticSeverity::Warning;
      // Start and end move together with k, so findings of one file differ in position while each
      // stays 11 wide, as columns 5 to 16 are.
      d.start = 120 + k;
      d.end = 131 + k;
      d.line = 7;
      d.column = 5;
      d.end_line = 7;
      d.end_column = 16;
      d.message = "Use the logger instead of `print`";
      findings.push_back(std::move(d));
    }
    // The path also takes the place of the file's bytes, so no source files are needed here;
    // distinct paths keep the entries apart.
    entries.emplace(zarvek_core::cache_file_key(path, path, path), std::move(findings));
  }
  return entries;
}

// Save, then the floor: the same bytes written to a new file and renamed, in one iteration.
void BM_SaveOverPlainWrite(benchmark::State& state) {
  zarvek_core::ResultCache cache{zarvek_core::CacheFolder{g_folder / "cache", {}}, g_folder / "cache/lint-cache.json",
                                 std::string(64, 'f'), make_entries()};
  // Serialized before the loop, so the plain write is charged for file work alone, while the save
  // is timed whole.
  const std::string bytes = zarvek_core::write_cache_json(cache.fingerprint, cache.entries);
  auto folder = platform::open_folder_no_follow(g_folder, false);
  Clock::duration save{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!zarvek_core::save_result_cache(cache)) state.SkipWithError("save failed");
    const auto t1 = Clock::now();
    // Clears a plain.tmp left by a round whose rename did not happen; the call counts towards the
    // plain time.
    platform::remove_at(folder->fd, "plain.tmp");
    if (!platform::write_new_file_at(folder->fd, "plain.tmp", bytes)) state.SkipWithError("write failed");
    (void)platform::rename_at(folder->fd, "plain.tmp", "plain.json");
    const auto t2 = Clock::now();
    save += t1 - t0;
    plain += t2 - t1;
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["save_ms"] = seconds(save) * 1e3 / static_cast<double>(state.iterations());
  // Both totals cover the same rounds, so the iteration count cancels out: 300 ms against 100 ms
  // gives 3.
  state.counters["save_over_write"] = seconds(save) / seconds(plain);
}

// Load, then the floor: reading the same file's bytes, in one iteration.
void BM_LoadOverPlainRead(benchmark::State& state) {
  // Reads the lint-cache.json that BM_SaveOverPlainWrite leaves here, so that benchmark has to run
  // first, and the fingerprint below must equal the one it saved under.
  const fs::path folder = g_folder / "cache";
  const std::string fingerprint(64, 'f');
  Clock::duration load{}, plain{};
  std::size_t loaded = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Lives until the end of the iteration, so freeing the entries falls after t2 and in neither
    // sum.
    const zarvek_core::ResultCache cache =
        zarvek_core::open_result_cache(zarvek_core::CacheFolder{folder, {}}, fingerprint);
    loaded = cache.entries.size();
    const auto t1 = Clock::now();
    auto bytes = platform::read_named_file(folder / "lint-cache.json");
    benchmark::DoNotOptimize(bytes);
    const auto t2 = Clock::now();
    load += t1 - t0;
    plain += t2 - t1;
  }
  // Checks the last iteration's count; a cache that came back empty or partial would make the load
  // look cheap.
  if (loaded != kEntries) state.SkipWithError("the cache did not load whole");
  state.counters["load_ms"] = seconds(load) * 1e3 / static_cast<double>(state.iterations());
  state.counters["load_over_read"] = seconds(load) / seconds(plain);
}

// Each file read, then hashed as the cache keys it (path, 0 byte, bytes), file by file.
void BM_HashOverRead(benchmark::State& state) {
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < kHashFiles; ++i) files.push_back(g_folder / "files" / fmt::format("f{}.py", i));
  Clock::duration hash{}, read{};
  for (auto _ : state) {
    for (const fs::path& file : files) {
      const auto t0 = Clock::now();
      auto bytes = platform::read_named_file(file);
      // Ends the read and starts the hash, so the two spans meet without a gap.
      const auto t1 = Clock::now();
      std::string key = zarvek_core::cache_file_key(file.native(), file.native(), *bytes);
      benchmark::DoNotOptimize(key);
      const auto t2 = Clock::now();
      read += t1 - t0;
      hash += t2 - t1;
    }
  }
  // Counts file contents only; the path bytes hashed into each key are left out of the rate.
  const double bytes = static_cast<double>(state.iterations() * kHashFiles * kHashFileSize);
  state.counters["read_GBps"] = bytes / 1e9 / seconds(read);
  state.counters["hash_GBps"] = bytes / 1e9 / seconds(hash);
  // A ratio of times, not of rates: below 1 means hashing took less time than reading.
  state.counters["hash_over_read"] = seconds(hash) / seconds(read);
}

void make_files() {
  fs::create_directories(g_folder / "files");
  std::string bytes(kHashFileSize, '\0');
  for (std::size_t i = 0; i < kHashFiles; ++i) {
    // Lowercase letters that depend on file and position: i = 1, k = 2 gives 45 % 26 = 19, a 't'.
    // The contents repeat every 26 files, but the paths still differ.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + (i * 31 + k * 7) % 26);
    auto folder = platform::open_folder_no_follow(g_folder / "files", false);
    (void)platform::write_new_file_at(folder->fd, fmt::format("f{}.py", i), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // mkdtemp overwrites the six X characters in place, so it needs this writable string, which
  // afterwards holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "zarvek-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 2;
  g_folder = pattern;
  make_files();
  // Registered ahead of the load, which depends on its file. Real time is used because waiting on
  // the disk would not show in processor time.
  benchmark::RegisterBenchmark("SaveOverPlainWrite", BM_SaveOverPlainWrite)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("LoadOverPlainRead", BM_LoadOverPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("HashOverRead", BM_HashOverRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code overload does not throw on a filesystem error, so a failed cleanup leaves the
  // exit status at 0.
  fs::remove_all(g_folder, ignored);
  return 0;
}
