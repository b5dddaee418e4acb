// The floors a whole-tree lint run is measured against: every file under a folder that has a
// grammar (as the program's walker lists it, ignore files honoured) read, then either parsed
// with a bare tree-sitter parser per thread ("parse", the default) or keyed the way the result
// cache keys a file, BLAKE3 of its path and bytes ("hash", the floor of a run whose files are
// all cached). Work is shared: the threads take the files, largest first, from one list.
// Usage: bench-corpus_floor <folder> <threads> [parse|hash]
// Prints the files and bytes handled and the seconds taken to standard output.
#include <tree_sitter/api.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corpus_files.hpp"
#include "norvel-language/parsers.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/pool/worker_pool.hpp"
#include "platform/read_file.hpp"
#include "zarvek-core/cache/cache_key.hpp"

namespace {

using norvel_language::SupportLang;

// One bare parser per language for one worker.
class Parsers {
 public:
  Parsers() : parsers_(norvel_language::kSupportLangCount, nullptr), handles_(norvel_language::kSupportLangCount) {}
  Parsers(const Parsers&) = delete;
  Parsers& operator=(const Parsers&) = delete;
  ~Parsers() {
    for (TSParser* parser : parsers_) {
      if (parser != nullptr) ts_parser_delete(parser);
    }
  }
  TSParser* of(SupportLang lang) {
    const auto at = static_cast<std::size_t>(lang);
    if (parsers_[at] == nullptr) {
      handles_[at] = norvel_language::ts_language_of(lang);
      parsers_[at] = ts_parser_new();
      ts_parser_set_language(parsers_[at], handles_[at].get());
    }
    return parsers_[at];
  }

 private:
  std::vector<TSParser*> parsers_;
  std::vector<norvel_language::LanguageHandle> handles_;
};

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc == 3 || argc == 4 ? std::atoi(argv[2]) : 0;
  const std::string mode = argc == 4 ? argv[3] : "parse";
  if (threads < 1 || (mode != "parse" && mode != "hash")) {
    std::fprintf(stderr, "usage: bench-corpus_floor <folder> <threads> [parse|hash]\n");
    return 2;
  }
  const bool hash = mode == "hash";
  const auto start = std::chrono::steady_clock::now();

  const std::vector<bench_corpus::CorpusFile> files =
      bench_corpus::corpus_files(argv[1], static_cast<std::size_t>(threads));
  const platform::WorkerPool pool(static_cast<std::size_t>(threads));
  std::vector<std::unique_ptr<Parsers>> parsers(pool.thread_count());
  for (auto& slot : parsers) slot = std::make_unique<Parsers>();
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> failed{0};
  std::atomic<std::uint64_t> checksum{0};
  pool.for_each_index(files.size(), [&](std::size_t index, std::size_t slot) {
    const bench_corpus::CorpusFile& listed = files[index];
    const auto text = platform::read_named_file(listed.path);
    if (!text) {
      failed.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    bytes.fetch_add(text->size(), std::memory_order_relaxed);
    if (hash) {
      // the first byte of the key, so that the hashing cannot be optimised away
      checksum.fetch_add(static_cast<unsigned char>(zarvek_core::cache_file_key(listed.path, listed.path, *text)[0]),
                         std::memory_order_relaxed);
      return;
    }
    TSTree* tree = ts_parser_parse_string(parsers[slot]->of(listed.lang), nullptr, text->data(),
                                          static_cast<uint32_t>(text->size()));
    checksum.fetch_add(ts_node_child_count(ts_tree_root_node(tree)), std::memory_order_relaxed);
    ts_tree_delete(tree);
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s files=%zu unreadable=%llu bytes=%llu seconds=%.3f checksum=%llu\n", mode.c_str(), files.size(),
              static_cast<unsigned long long>(failed.load()), static_cast<unsigned long long>(bytes.load()), seconds,
              static_cast<unsigned long long>(checksum.load()));
  return 0;
}
