// The rules of one path: `rules_for_path` over every file of a folder (the Python corpus), with
// the built-in catalog and a configuration that adds 1,000 ignore globs of every shape to one
// active rule, against the floor of listing the folder's files in the same iteration.
// Usage: bench-rules_for_path <folder> [benchmark flags]
// Counters: list_ns and rules_ns per path, and rules_over_list, the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-config/config_parse.hpp"
#include "zarvek-config/path_rules.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-core/paths.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path g_folder;

// The folder's files as root-relative paths, the way a run gets its list.
std::vector<std::string> list_files(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  return paths;
}

// 1,000 globs as a large project might write them: names, suffixes, prefixes, literal folders,
// everything below a folder, and globs with wildcards inside; a few match files of the corpus.
std::string thousand_globs() {
  std::string list;
  const auto add = [&](const std::string& glob) { list += "\"" + glob + "\", "; };
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 10) {
      case 0: add("generated_" + n + ".py"); break;
      case 1: add("*.ext" + n); break;
      case 2: add("tmp" + n + "_*"); break;
      case 3: add("vendor/lib" + n + "/"); break;
      case 4: add("third_party/pkg" + n + "/**"); break;
      case 5: add("**/cache" + n + "/**/*.pyc"); break;
      case 6: add("docs/v" + n + "/*/api"); break;
      case 7: add("src/**/gen" + n + "_*.py"); break;
      case 8: add("!keep_" + n + ".py"); break;
      case 9: add("data" + n + "/*.csv"); break;
    }
  }
  for (const char* matching : {"site-packages/pip/_vendor/", "*_pb2.py", "**/tests/**/data/*", "test_*.py"}) {
    add(matching);
  }
  return list;
}

std::optional<zarvek_config::ResolvedRules> resolve(bool with_globs) {
  auto catalog = zarvek_catalog::builtin_catalog();
  if (!catalog) {
    std::fprintf(stderr, "%s\n", catalog.error().display().c_str());
    return std::nullopt;
  }
  const std::string toml = with_globs ? "[rules.file-size-guard]\nextend-ignores = [" + thousand_globs() + "]\n"
                                      : std::string();
  auto config = zarvek_config::parse_config_toml(toml);
  if (!config) return std::nullopt;
  auto rules = zarvek_config::resolve_rules(*config, *catalog);
  if (!rules) {
    std::fprintf(stderr, "%s\n", rules.error().display().c_str());
    return std::nullopt;
  }
  return zarvek_config::apply_scope(std::move(*rules), std::nullopt);
}

// Each iteration lists the folder, then asks for the rules of every path on the list; the
// time of each is kept apart so that drift of the machine hits both alike.
void rules_against_listing(benchmark::State& state, bool with_globs) {
  const auto rules = resolve(with_globs);
  if (!rules) {
    state.SkipWithError("the rules do not resolve");
    return;
  }
  Clock::duration listing{}, choosing{};
  std::size_t paths = 0, chosen = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::vector<std::string> files = list_files(g_folder);
    const auto t1 = Clock::now();
    for (const std::string& path : files) {
      const auto path_rules = zarvek_config::rules_for_path(*rules, path, zarvek_core::language_of_path(path));
      chosen += path_rules.size();
      benchmark::DoNotOptimize(path_rules.data());
    }
    const auto t2 = Clock::now();
    listing += t1 - t0;
    choosing += t2 - t1;
    paths += files.size();
  }
  const double count = static_cast<double>(paths);
  state.counters["list_ns"] = std::chrono::duration<double, std::nano>(listing).count() / count;
  state.counters["rules_ns"] = std::chrono::duration<double, std::nano>(choosing).count() / count;
  state.counters["rules_over_list"] =
      std::chrono::duration<double>(choosing).count() / std::chrono::duration<double>(listing).count();
  state.counters["rules_per_path"] = static_cast<double>(chosen) / count;
  state.SetItemsProcessed(static_cast<std::int64_t>(paths));
}

void BM_BuiltinCatalog(benchmark::State& state) { rules_against_listing(state, false); }
void BM_BuiltinCatalogAnd1000Globs(benchmark::State& state) { rules_against_listing(state, true); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-rules_for_path <folder> [benchmark flags]\n");
    return 2;
  }
  g_folder = argv[1];
  std::error_code error;
  if (!std::filesystem::is_directory(g_folder, error)) {
    std::fprintf(stderr, "bench-rules_for_path: `%s` is not a folder\n", argv[1]);
    return 2;
  }
  std::fprintf(stderr, "%zu files\n", list_files(g_folder).size());
  benchmark::RegisterBenchmark("RulesForPath/builtin", BM_BuiltinCatalog)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RulesForPath/builtin+1000globs", BM_BuiltinCatalogAnd1000Globs)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
