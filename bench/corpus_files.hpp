// The files of a benchmark corpus that have a grammar, as the program's walker lists them
// (ignore files honoured), largest first, so that workers that take them in order end together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "norvel-language/parsers.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/walk/directory_walk.hpp"

namespace bench_corpus {

struct CorpusFile {
  std::string path;
  std::uint64_t size = 0;
  norvel_language::SupportLang lang = norvel_language::SupportLang::Python;
};

// Collects the files of one walker thread; the lists are joined under a lock at the end.
class Collector : public platform::walk::WalkVisitor {
 public:
  Collector(std::mutex& lock, std::vector<CorpusFile>& all) : lock_(lock), all_(all) {}
  platform::walk::WalkAction visit(const platform::walk::WalkEntry& entry) override {
    if (entry.type != platform::walk::EntryType::File) return platform::walk::WalkAction::Continue;
    const auto lang = norvel_language::support_lang_from_path(entry.path);
    if (!lang || !norvel_language::has_grammar(*lang)) return platform::walk::WalkAction::Continue;
    CorpusFile file{std::string(entry.path), 0, *lang};
    std::error_code unsized;
    file.size = std::filesystem::file_size(file.path, unsized);
    mine_.push_back(std::move(file));
    return platform::walk::WalkAction::Continue;
  }
  void error(const platform::walk::WalkError&) override {}
  void finish() override {
    const std::lock_guard guard(lock_);
    for (CorpusFile& file : mine_) all_.push_back(std::move(file));
  }

 private:
  std::mutex& lock_;
  std::vector<CorpusFile>& all_;
  std::vector<CorpusFile> mine_;
};

inline std::vector<CorpusFile> corpus_files(const std::string& folder, std::size_t threads) {
  std::mutex lock;
  std::vector<CorpusFile> files;
  platform::walk::WalkOptions options;
  options.threads = threads;
  platform::walk::walk_directory(folder, options, [&] { return std::make_unique<Collector>(lock, files); });
  std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.size > b.size; });
  return files;
}

}  // namespace bench_corpus
