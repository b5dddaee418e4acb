// Parse throughput: the engine's per-thread parsers against a bare tree-sitter loop over the
// same files. Usage: bench-parse <folder> [google-benchmark flags]
// Every file under <folder> with an extension of a language that has a grammar is read once;
// each benchmark parses all of them per iteration and reports bytes per second. With several
// threads the files are shared out: an iteration parses the folder once, whatever the count.
#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "norvel-core/tree_sitter.hpp"
#include "norvel-language/parsers.hpp"
#include "norvel-language/support_lang.hpp"

namespace {

using norvel_language::SupportLang;

struct SourceFile {
  SupportLang lang;
  std::string text;
};

std::vector<SourceFile> g_files;
std::int64_t g_bytes = 0;

void load_folder(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto lang = norvel_language::support_lang_from_path(entry.path().string());
    if (!lang || !norvel_language::has_grammar(*lang)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::is_valid_utf8(text)) continue;
    g_bytes += static_cast<std::int64_t>(text.size());
    g_files.push_back({*lang, std::move(text)});
  }
}

// The floor: one parser per grammar, ts_parser_parse_string, nothing else.
void BM_BareTreeSitter(benchmark::State& state) {
  std::vector<TSParser*> parsers(norvel_language::kSupportLangCount, nullptr);
  std::vector<norvel_language::LanguageHandle> handles;
  for (const auto& file : g_files) {
    auto& parser = parsers[static_cast<std::size_t>(file.lang)];
    if (parser) continue;
    handles.push_back(norvel_language::ts_language_of(file.lang));
    parser = ts_parser_new();
    ts_parser_set_language(parser, handles.back().get());
  }
  for (auto _ : state) {
    for (const auto& file : g_files) {
      TSTree* tree = ts_parser_parse_string(parsers[static_cast<std::size_t>(file.lang)], nullptr, file.text.data(),
                                            static_cast<uint32_t>(file.text.size()));
      benchmark::DoNotOptimize(tree);
      ts_tree_delete(tree);
    }
  }
  for (TSParser* parser : parsers) {
    if (parser) ts_parser_delete(parser);
  }
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

// The engine's layer: per-thread parser map, read callback, the root's own copy of the text.
// The benchmark's threads share the files of each iteration: each takes the next file from a
// counter, so N threads is the shared-work figure of one pass over the folder.
std::atomic<std::size_t> g_next_file{0};

void BM_EngineParse(benchmark::State& state) {
  std::vector<platform::Utf8View> views;
  for (const auto& file : g_files) views.push_back(*platform::Utf8View::validate(file.text));
  const auto pass = static_cast<std::size_t>(state.threads());
  std::size_t round = 0;
  for (auto _ : state) {
    // the files of round r are the counter values r*n .. r*n + n - 1 (n files); every thread
    // runs the same number of rounds, so each pass is shared by all of them
    const std::size_t first = round * g_files.size();
    const std::size_t last = first + g_files.size();
    while (true) {
      std::size_t at = g_next_file.load(std::memory_order_relaxed);
      if (at < first) at = first;  // this thread is ahead: nothing of its round handed out yet
      if (at >= last) break;
      if (!g_next_file.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) continue;
      const std::size_t i = at - first;
      auto root = norvel_core::parse_text(views[i], g_files[i].lang);
      benchmark::DoNotOptimize(root);
    }
    ++round;
  }
  // each thread's share: the folder's bytes once per round, split over the threads
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * g_bytes / static_cast<std::int64_t>(pass));
  if (state.thread_index() == 0) g_next_file = 0;
}

// Both layers file by file in the same iteration, so drift of the machine's speed hits both
// alike: reports each one's MB/s and the engine's time as a ratio of the bare loop's.
void BM_EngineOverBare(benchmark::State& state) {
  std::vector<TSParser*> parsers(norvel_language::kSupportLangCount, nullptr);
  std::vector<norvel_language::LanguageHandle> handles;
  std::vector<platform::Utf8View> views;
  for (const auto& file : g_files) {
    views.push_back(*platform::Utf8View::validate(file.text));
    auto& parser = parsers[static_cast<std::size_t>(file.lang)];
    if (parser) continue;
    handles.push_back(norvel_language::ts_language_of(file.lang));
    parser = ts_parser_new();
    ts_parser_set_language(parser, handles.back().get());
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration bare{}, engine{};
  const auto parse_bare = [&](std::size_t i) {
    const auto& file = g_files[i];
    const auto t0 = Clock::now();
    TSTree* tree = ts_parser_parse_string(parsers[static_cast<std::size_t>(file.lang)], nullptr, file.text.data(),
                                          static_cast<uint32_t>(file.text.size()));
    benchmark::DoNotOptimize(tree);
    ts_tree_delete(tree);
    bare += Clock::now() - t0;
  };
  const auto parse_engine = [&](std::size_t i) {
    // the engine gets the text as the lint run has it: an owned, validated string read from
    // the file (made before the clock starts, as the bare loop's text was)
    auto owned = platform::Utf8String(views[i]);
    const auto t1 = Clock::now();
    auto root = norvel_core::parse_text(std::move(owned), g_files[i].lang);
    benchmark::DoNotOptimize(root);
    root = std::unexpected(norvel_core::ParseError::NoTree);  // release the tree inside the timed span
    engine += Clock::now() - t1;
  };
  // warm-up: both layers once over the folder, untimed
  for (std::size_t i = 0; i < g_files.size(); ++i) {
    parse_bare(i);
    parse_engine(i);
  }
  bare = engine = Clock::duration{};
  std::size_t turn = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < g_files.size(); ++i) {
      // the second parse of a text is the faster one: the legs take turns at going first
      if (turn++ % 2 == 0) {
        parse_bare(i);
        parse_engine(i);
      } else {
        parse_engine(i);
        parse_bare(i);
      }
    }
  }
  for (TSParser* parser : parsers) {
    if (parser) ts_parser_delete(parser);
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(g_bytes);
  state.counters["bare_MBps"] = bytes / 1e6 / std::chrono::duration<double>(bare).count();
  state.counters["engine_MBps"] = bytes / 1e6 / std::chrono::duration<double>(engine).count();
  state.counters["engine_over_bare"] =
      std::chrono::duration<double>(engine).count() / std::chrono::duration<double>(bare).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-parse <folder> [benchmark flags]\n");
    return 2;
  }
  load_folder(argv[1]);
  std::fprintf(stderr, "%zu files, %.1f MB\n", g_files.size(), static_cast<double>(g_bytes) / 1e6);
  if (g_files.empty()) return 2;

  auto* engine =
      benchmark::RegisterBenchmark("EngineParse", BM_EngineParse)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int threads = 1; threads <= static_cast<int>(std::thread::hardware_concurrency()); threads *= 2) {
    engine->Threads(threads);
  }
  benchmark::RegisterBenchmark("BareTreeSitter", BM_BareTreeSitter)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("EngineOverBare", BM_EngineOverBare)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
