// Reading one file of a lint run: its display path, the checks that run there, and its bytes
// when a check or an extension rule needs them, recognising binary files by a NUL byte among
// the first 8 KiB. Files are opened without blocking and must be regular files; a file found
// by a walk is not followed when it has become a symbolic link, a file the user named is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zarvek-core/lint_engine.hpp"
#include "zarvek-core/run_issue.hpp"

namespace zarvek_core {

// A file to lint and how to open it.
struct LintPath {
  std::string path;           // as found or given; relative paths against the working folder
  bool follow_links = false;  // a path the user named: a link to a file is read through
};

// The bytes a worker reads files into, reused from file to file. Its length is the window a
// file is read into: 65,536 bytes on first use, grown by the file reader whenever a file fills
// it (to the file's size, or double), never shrunk.
class ReadBuffer {
 public:
  static constexpr std::size_t kInitialSize = 65536;

  std::size_t size() const { return bytes_.size(); }
  std::vector<char>& bytes() { return bytes_; }
  // Extends an unused buffer to its first size.
  void grow() {
    if (bytes_.empty()) bytes_.resize(kInitialSize);
  }

 private:
  std::vector<char> bytes_;
};

struct SourceRead {
  struct Read {
    std::string path;                        // the display path
    std::optional<RuleSelection> selection;  // none: nothing runs on the path
    std::string_view bytes;  // in the caller's buffer, valid until its next use; empty when not read or binary
    bool binary = false;     // read, and holds a NUL byte among its first 8 KiB
  };
  struct Skipped {};  // the file vanished between listing and reading
  struct Failed {
    ReadIssue issue;
  };
  std::variant<Read, Skipped, Failed> outcome;
};

// The file at `source` (display path made relative to `base`). Its content is read when the
// selection needs the text, or, with `for_extensions`, when nothing runs on it or its path
// has a language for extension rules.
SourceRead read_source(const LintEngine& engine, std::string_view base, const LintPath& source, ReadBuffer& buffer,
                       bool for_extensions);

// The same for a file found by a walk in the open folder `folder_fd` under `name`, opened
// relative to that folder (never through a link); `path` is its full path.
SourceRead read_source_at(const LintEngine& engine, std::string_view base, int folder_fd, const std::string& name,
                          std::string_view path, ReadBuffer& buffer, bool for_extensions);

// What `read_source` decides before it opens anything: the display path, the selection and
// whether the content is read.
struct SourcePlan {
  std::string display;
  std::optional<RuleSelection> selection;
  bool read = false;
};
SourcePlan plan_source(const LintEngine& engine, std::string_view base, std::string_view path, bool for_extensions);

// What `plan_source` decides with `for_extensions` for a reading that keeps no selection (the
// result cache's): the same display path and the same choice to read, but no selection, which
// is only asked for where it makes that choice.
SourcePlan plan_reading_source(const LintEngine& engine, std::string_view base, std::string_view path);

// What a walked file that has become a symbolic link is, as its `io-error` finding says.
inline constexpr std::string_view kWalkedLinkMessage = "a symbolic link, which a walk does not follow";

// Carries out `plan`: without `read` the result holds no bytes; otherwise the file `name`,
// relative to the folder `folder_fd` (AT_FDCWD for the working folder), is read into `buffer`.
// A name holding a NUL byte fails with "file name contained an unexpected NUL byte". Without
// `follow_links` a name that is a link by now fails as a `file_finding` issue that says so.
SourceRead read_planned_source(SourcePlan plan, int folder_fd, const std::string& name, bool follow_links,
                               ReadBuffer& buffer);

}  // namespace zarvek_core
