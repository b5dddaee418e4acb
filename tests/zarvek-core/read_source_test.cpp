// Reading files for a lint run: when a file is read, the binary test, growth of the buffer,
// vanished, unreadable and special files, links, and the order of the parallel drivers.
#include "zarvek-core/read_source.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"
#include "zarvek-core/cache/cache_key.hpp"
#include "zarvek-core/parallel_lint.hpp"
#include "zarvek-core/paths.hpp"

namespace {

using namespace zarvek_core;
using test_support::TempTree;
using zarvek_catalog::Needs;

// A rule of the given need that reports the number of bytes it saw.
class SizeRule final : public NativeRule {
 public:
  SizeRule(std::string id, Needs needs) : id_(std::move(id)), needs_(needs) {}
  // The view points into id_, so it is valid only as long as the rule itself.
  std::string_view id() const override { return id_; }
  Needs needs() const override { return needs_; }
  // Puts the byte count into the message, so a test that compares findings also notices when a
  // rule was given the wrong content. The path to judge is ignored; the finding shows the
  // document's own path.
  void check(const Document& document, std::string_view, std::vector<Diagnostic>& findings) const override {
    findings.push_back(file_level_diagnostic(std::string(document.path()), id_, DiagnosticSeverity::Error,
                                             std::to_string(document.bytes().size())));
  }

 private:
  std::string id_;
  Needs needs_;
};

// One bytes rule on "*.txt", one path rule on "*.path", nothing elsewhere.
LintEngine engine() {
  // The numbers returned by rules_of_path are positions in native_rules, so the order of the two
  // push_back calls matters: 0 is "size" and 1 is "name".
  LintEngine engine;
  engine.native_rules.push_back(std::make_unique<SizeRule>("size", Needs::Bytes));
  engine.native_rules.push_back(std::make_unique<SizeRule>("name", Needs::Path));
  engine.rules_of_path = [](std::string_view path) {
    // A text file gets the path rule as well as the bytes rule, so a readable one has two
    // findings.
    if (path.ends_with(".txt")) return std::vector<std::size_t>{0, 1};
    if (path.ends_with(".path")) return std::vector<std::size_t>{1};
    return std::vector<std::size_t>{};
  };
  return engine;
}

// Returns a reference into the given result, which must outlive it. For another outcome the
// failure is recorded and an empty static result is returned, so that the caller can go on without
// touching a missing value.
const SourceRead::Read& as_read(const SourceRead& read) {
  const auto* done = std::get_if<SourceRead::Read>(&read.outcome);
  if (done == nullptr) ADD_FAILURE() << "not a Read result";
  static const SourceRead::Read none;
  return done ? *done : none;
}

TEST(ReadSource, ContentAndBinaryTest) {
  TempTree tree;
  const std::string big(200000, 'x');
  struct Case {
    const char* name;
    std::string content;
    bool binary;
  };
  // A NUL byte makes a file binary only within the first 8192 bytes: at offset 8191 it counts, at
  // offset 8192 it does not. The length given for "ab\0c" is needed because a string built from
  // the pointer alone would end at the NUL.
  const Case cases[] = {
      {"empty.txt", "", false},
      {"nul_8191.txt", std::string(8191, 'a') + '\0', true},
      {"nul_8192.txt", std::string(8192, 'a') + '\0', false},
      {"short_nul.txt", std::string("ab\0c", 4), true},
      {"big.txt", big, false},
  };
  const LintEngine lint = engine();
  // One buffer serves all the cases, so a short file read after a longer one must not show
  // leftovers of it.
  ReadBuffer buffer;
  for (const auto& c : cases) {
    tree.file(c.name, c.content);
    const auto read = read_source(lint, tree.root().string(), {(tree.root() / c.name).string()}, buffer, false);
    const auto& done = as_read(read);
    EXPECT_EQ(done.path, c.name);
    EXPECT_EQ(done.binary, c.binary) << c.name;
    // A binary file reports no bytes, so its flag is the only thing that tells it from an empty
    // file.
    EXPECT_EQ(done.bytes, c.binary ? std::string_view() : std::string_view(c.content)) << c.name;
    ASSERT_TRUE(done.selection);
  }
  // The sizes go 65,536, 131,072, 262,144; the second is still too small for the 200,000 bytes of
  // the big file.
  EXPECT_EQ(buffer.size(), 262144u);  // doubled from 65,536 until the big file fit
}

TEST(ReadSource, WhenTheContentIsRead) {
  TempTree tree;
  for (const char* name : {"a.txt", "a.path", "a.py", "b.path.py", "plain"}) tree.file(name, "data");
  const LintEngine lint = engine();
  // The field selected says whether any rule applies to the file, and read whether its content was
  // loaded. The two are independent: "a.path" is selected but not read.
  struct Case {
    const char* name;
    bool for_extensions;
    bool selected;
    bool read;
  };
  // The extension flag causes files without a native rule, such as "plain", to be read. It does
  // not change "a.path", whose single rule needs only the path.
  const Case cases[] = {
      {"a.txt", false, true, true}, {"a.path", false, true, false}, {"plain", false, false, false},
      {"plain", true, false, true}, {"a.py", true, false, true},    {"a.path", true, true, false},
      {"a.txt", true, true, true},
  };
  ReadBuffer buffer;
  for (const auto& c : cases) {
    const auto read =
        read_source(lint, tree.root().string(), {(tree.root() / c.name).string()}, buffer, c.for_extensions);
    const auto& done = as_read(read);
    EXPECT_EQ(done.selection.has_value(), c.selected) << c.name;
    // Each file holds "data", so empty bytes can only mean that the content was not read.
    EXPECT_EQ(done.bytes, c.read ? "data" : "") << c.name << " " << c.for_extensions;
  }
  // the result cache's reading reads what the reading for extensions reads, keeping no selection
  for (const char* name : {"a.txt", "a.path", "a.py", "b.path.py", "plain"}) {
    const std::string path = (tree.root() / name).string();
    // The full plan is the reference: the shorter one must agree with it on the display path and
    // on whether to read, or the two ways of reading would treat the same file differently.
    const SourcePlan full = plan_source(lint, tree.root().string(), path, true);
    const SourcePlan reading = plan_reading_source(lint, tree.root().string(), path);
    EXPECT_EQ(reading.display, full.display) << name;
    EXPECT_EQ(reading.read, full.read) << name;
    EXPECT_FALSE(reading.selection.has_value()) << name;
  }
}

TEST(ReadSource, ProblemsOfOpeningAndReading) {
  TempTree tree;
  tree.file("file.txt", "x");
  tree.file("target.txt", "through the link");
  tree.link("link.txt", "target.txt");
  tree.folder("folder.txt");
  // Opening a pipe for reading normally blocks until a writer appears, so a plain open would hang
  // this test. The name ends in ".txt", like the others here, so that the bytes rule selects it
  // and the file is opened at all.
  ASSERT_EQ(::mkfifo((tree.root() / "pipe.txt").c_str(), 0600), 0);
  const LintEngine lint = engine();
  const std::string base = tree.root().string();
  ReadBuffer buffer;
  // Joins path and message into one string for comparing. "no issue" stands for a file that was
  // read as well as for one that was skipped, so a case that must tell those apart looks at the
  // outcome itself.
  const auto issue_of = [&](const LintPath& path) -> std::string {
    const auto read = read_source(lint, base, path, buffer, false);
    const auto* failed = std::get_if<SourceRead::Failed>(&read.outcome);
    return failed ? failed->issue.path + ": " + failed->issue.message : "no issue";
  };
  // A path that runs through a regular file is an issue, unlike a name that simply does not exist,
  // which is skipped at the end of this test.
  EXPECT_EQ(issue_of({base + "/file.txt/below.txt"}), "file.txt/below.txt: Not a directory");
  EXPECT_EQ(issue_of({base + "/folder.txt"}), "folder.txt: Is a directory");
  EXPECT_EQ(issue_of({base + "/pipe.txt"}), "pipe.txt: not a regular file");  // and no wait for a writer
  // a walked file that a link has replaced since the walk found it: not read, and not a run
  // issue but the file's own finding
  EXPECT_EQ(issue_of({base + "/link.txt"}), "link.txt: a symbolic link, which a walk does not follow");
  // The link is read once more because issue_of drops the file_finding flag. The pipe below gives
  // the opposite value, so the flag marks the link case and not each failure.
  const auto swapped = read_source(lint, base, {base + "/link.txt"}, buffer, false);
  EXPECT_TRUE(std::get<SourceRead::Failed>(swapped.outcome).issue.file_finding);
  EXPECT_FALSE(std::get<SourceRead::Failed>(read_source(lint, base, {base + "/pipe.txt"}, buffer, false).outcome)
                   .issue.file_finding);
  // The explicit length of 12 keeps the NUL and the text behind it in the name. Both must survive
  // into the issue instead of the name being cut to "bad".
  EXPECT_EQ(issue_of({std::string("bad\0name.txt", 12)}),
            std::string("bad\0name.txt", 12) + ": file name contained an unexpected NUL byte");
  // The second member of the path is set here, and the same link that was refused above is now
  // followed and read.
  EXPECT_EQ(as_read(read_source(lint, base, {base + "/link.txt", true}, buffer, false)).bytes, "through the link");
  // a vanished file is skipped without an issue
  const auto gone = read_source(lint, base, {base + "/gone.txt"}, buffer, false);
  EXPECT_TRUE(std::holds_alternative<SourceRead::Skipped>(gone.outcome));
}

TEST(ReadSource, UnreadableFileIsAnIssue) {
  TempTree tree;
  ::chmod(tree.root().c_str(), 0755);
  const auto secret = tree.file("secret.txt", "x");
  ::chmod(secret.c_str(), 0);
  // The superuser can read a file whatever its mode, so the read has to happen without those
  // rights for mode 0 to have an effect. The result comes back as a string that holds either the
  // issue or "no issue".
  const auto seen = test_support::run_unprivileged([&] {
    ReadBuffer buffer;
    const auto read = read_source(engine(), tree.root().string(), {secret.string()}, buffer, false);
    const auto* failed = std::get_if<SourceRead::Failed>(&read.outcome);
    return failed ? failed->issue.path + ": " + failed->issue.message : std::string("no issue");
  });
  EXPECT_EQ(seen, "secret.txt: Permission denied");
}

TEST(ParallelDrivers, ResultsInListOrderAtEveryThreadCount) {
  TempTree tree;
  std::vector<LintPath> paths;
  for (int i = 0; i < 60; ++i) {
    // The last digit comes first in the name, so name order and list order differ: number 10 is
    // "f010.txt" and sorts before number 1, "f11.txt". Diagnostics left in list order would fail
    // the sorted check below.
    const std::string name = fmt::format("f{}{}.{}", i % 10, i, i % 3 == 0 ? "path" : "txt");
    // sizes unrelated to the list order, so that the largest-first schedule reorders the work
    tree.file(name, std::string(static_cast<std::size_t>((i * 7919) % 5000), 'a'));
    paths.push_back({(tree.root() / name).string()});
  }
  // This file is never created; it plays the part of one that vanished after it was listed.
  paths.push_back({(tree.root() / "gone.txt").string()});
  paths.push_back({(tree.root() / "binary.txt").string()});
  tree.file("binary.txt", std::string("\0", 1));
  tree.folder("dir.txt");
  paths.push_back({(tree.root() / "dir.txt").string()});
  const LintEngine lint = engine();
  const std::string base = tree.root().string();

  // A single worker gives the reference results that the runs with more threads must equal.
  const platform::WorkerPool one(1);
  const auto reference = lint_files(lint, base, paths, one);
  const auto kept_reference = lint_files_keeping_text(lint, base, paths, one);
  const auto keep_all = [](std::string_view) { return true; };
  const auto read_reference = read_files(lint, base, paths, keep_all, one);
  // The 60 numbered files and the binary one. A binary file counts as checked although its content
  // is not linted.
  EXPECT_EQ(reference.files_checked, 61u);  // not the vanished file nor the folder
  ASSERT_EQ(reference.issues.size(), 1u);
  EXPECT_EQ(reference.issues[0], (ReadIssue{"dir.txt", "Is a directory"}));
  EXPECT_TRUE(std::is_sorted(reference.diagnostics.begin(), reference.diagnostics.end(),
                             [](const Diagnostic& a, const Diagnostic& b) { return a.path < b.path; }));
  ASSERT_EQ(read_reference.files.size(), 61u);
  // The last entry is left out because the vanished file has no entry: the binary file is at
  // position 60 of the results but at position 61 of the paths. Up to there the positions agree.
  for (std::size_t i = 0; i + 1 < read_reference.files.size(); ++i) {
    EXPECT_EQ(read_reference.files[i].file.path, display_path(base, paths[i].path));
  }
  // the binary file's bytes are not kept, and its empty bytes are not taken for its text
  EXPECT_EQ(read_reference.files.back().file.bytes, "");
  EXPECT_TRUE(read_reference.files.back().file.binary);
  // No value here, not an empty text, which would make the binary file look like an empty source.
  EXPECT_EQ(kept_text(read_reference.files.back().file), std::nullopt);
  EXPECT_TRUE(kept_reference.files.back().binary);
  EXPECT_FALSE(read_reference.files.front().file.binary);
  // Whole results are compared with those of the single worker, so neither the order in which
  // threads finish nor the largest-first schedule may show in the output.
  for (const std::size_t threads : {2u, 8u}) {
    const platform::WorkerPool pool(threads);
    const auto output = lint_files(lint, base, paths, pool);
    EXPECT_EQ(output.diagnostics, reference.diagnostics) << threads;
    EXPECT_EQ(output.issues, reference.issues);
    EXPECT_EQ(output.files_checked, reference.files_checked);
    const auto kept = lint_files_keeping_text(lint, base, paths, pool);
    EXPECT_EQ(kept.files, kept_reference.files) << threads;
    EXPECT_EQ(kept.output.diagnostics, reference.diagnostics);
    const auto read = read_files(lint, base, paths, keep_all, pool);
    EXPECT_EQ(read.files, read_reference.files) << threads;
    EXPECT_EQ(read.issues, read_reference.issues);
  }
  // every file is keyed from its bytes as read (a binary one apart), whether its bytes are kept or not
  const auto with_bytes = std::find_if(read_reference.files.begin(), read_reference.files.end(),
                                       [](const KeyedFile& file) { return !file.file.bytes.empty(); });
  ASSERT_NE(with_bytes, read_reference.files.end());
  const std::string wanted = with_bytes->key;
  // Keeps the bytes of just one file. The callback is given the key, so the key must be computed
  // before it is decided whether to keep the bytes.
  const auto selective = read_files(
      lint, base, paths, [&](std::string_view key) { return key == wanted; }, one);
  ASSERT_EQ(selective.files.size(), read_reference.files.size());
  for (std::size_t i = 0; i < selective.files.size(); ++i) {
    const KeptFile& all = read_reference.files[i].file;
    // The key is worked out again from the reference run, which kept the bytes. The selective run
    // dropped them for the other files but must still have the same keys.
    EXPECT_EQ(selective.files[i].key,
              zarvek_core::cache_file_key(all.path, zarvek_core::rule_path_of(lint, all.path), all.bytes, all.binary))
        << all.path;
    // Only the wanted file still has its bytes. It was chosen for having some, since an empty file
    // would look the same whether kept or dropped.
    EXPECT_EQ(selective.files[i].file.bytes, selective.files[i].key == wanted ? all.bytes : "") << all.path;
    EXPECT_EQ(selective.files[i].file.binary, all.binary);
  }
  // the binary file gets only its path rule
  const auto binary = std::find_if(reference.diagnostics.begin(), reference.diagnostics.end(),
                                   [](const Diagnostic& d) { return d.path == "binary.txt"; });
  ASSERT_NE(binary, reference.diagnostics.end());
  EXPECT_EQ(binary->rule, "name");
  // The ".txt" name selects both rules, so a second finding would mean that the bytes rule had
  // also run on the binary file.
  EXPECT_EQ(std::count_if(reference.diagnostics.begin(), reference.diagnostics.end(),
                          [](const Diagnostic& d) { return d.path == "binary.txt"; }),
            1);
}

TEST(KeptText, OnlyTheUtf8TextOfAFileThatIsNotBinary) {
  EXPECT_EQ(kept_text(KeptFile{"a.py", "x = 1\n"}), std::optional<std::string_view>("x = 1\n"));
  // An empty file has a text, the empty one, which differs from having no text at all.
  EXPECT_EQ(kept_text(KeptFile{"a.py", ""}), std::optional<std::string_view>(""));
  EXPECT_EQ(kept_text(KeptFile{"a.py", "\xff"}), std::nullopt);
  EXPECT_EQ(kept_text(KeptFile{"a.py", "", true}), std::nullopt);
}

// The merge has to reorder both lists: the file "b" comes before "a" in the results, and the issue
// for "z" before the one for "c".
TEST(MergeFileResults, CountsSortsAndKeepsFileOrder) {
  Diagnostic late = file_level_diagnostic("b", "r", DiagnosticSeverity::Error, "1");
  Diagnostic early = file_level_diagnostic("a", "z", DiagnosticSeverity::Error, "2");
  // Differs from the finding before it only in the message. The two must come out in the order in
  // which their file listed them.
  Diagnostic early_same_key = file_level_diagnostic("a", "z", DiagnosticSeverity::Error, "3");
  std::vector<FileResult> results(4);
  results[0] = FileResult{true, {late}, std::nullopt};
  results[1] = FileResult{true, {early, early_same_key}, std::nullopt};
  results[2] = FileResult{false, {}, ReadIssue{"z", "m"}};
  results[3] = FileResult{false, {}, ReadIssue{"c", "m"}};
  const auto output = merge_file_results(results);
  // Only results whose first member is true are counted; the two that carry an issue are not.
  EXPECT_EQ(output.files_checked, 2u);
  EXPECT_EQ(output.diagnostics, (std::vector<Diagnostic>{early, early_same_key, late}));
  EXPECT_EQ(output.issues, (std::vector<ReadIssue>{{"c", "m"}, {"z", "m"}}));
  EXPECT_TRUE(output.included.empty());
}

}  // namespace
