// Turning the PATHS of `zarvek lint` into the files of the run.
#include "zarvek-lint/lint_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <unordered_set>

#include "platform/read_file.hpp"
#include "zarvek-core/file_walk.hpp"
#include "zarvek-core/paths.hpp"

namespace zarvek_lint {

namespace {

using zarvek_core::LintEngine;

// Whether `--force-exclude` leaves the argument out: the configuration excludes it, or it lies
// in a tool folder of the project (its folders above the root do not count, however the
// argument reaches it) that `extend-include` does not bring back. A named folder is judged as
// the folder it is, so that a glob for folders ("gen/") names it as it names it in a walk. The
// working folder itself stays.
bool force_excluded(const LintEngine& engine, std::string_view shown, bool is_folder) {
  if (shown.empty()) return false;
  if (engine.is_excluded_or_under && engine.is_excluded_or_under(shown, is_folder)) return true;
  return zarvek_core::in_skipped_dir(zarvek_core::rule_path_of(engine, shown)) &&
         !(engine.is_included && engine.is_included(shown, is_folder));
}

// Whether the argument can be opened for reading; the error text when it cannot. It is held
// first and opened only when it is a regular file, so a named pipe or a device is never opened
// (no writer is woken, no driver called): like a socket, which cannot be opened at all, it is
// "not a regular file" here, whatever link named it.
std::optional<std::string> open_error(const std::string& argument) {
  if (argument.find('\0') != std::string::npos) return "file name contained an unexpected NUL byte";
  const auto held = platform::HeldFile::hold(AT_FDCWD, argument.c_str(), true);
  if (!held) return held.error().message();
  if (!held->regular() && !held->folder()) {
    return platform::make_error_code(platform::FileReadError::NotRegularFile).message();
  }
  if (!held->regular()) return std::nullopt;
  // the reader's own refusals (a file larger than memory) are told when the file is read
  const auto file = held->open(platform::kNoReadLimit);
  if (!file && file.error().category() == std::system_category()) return file.error().message();
  return std::nullopt;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void add_walked(LintTargets& targets, std::vector<std::string> files) {
  for (auto& file : files) targets.files.push_back(zarvek_core::LintPath{std::move(file), false});
}

}  // namespace

zarvek_core::Diagnostic argument_io_error(std::string_view base, std::string_view argument, std::string message) {
  std::string shown = zarvek_core::display_path(base, argument);
  if (argument.ends_with('/') && !shown.ends_with('/')) shown += '/';
  return zarvek_core::file_level_diagnostic(std::move(shown), "io-error", zarvek_core::DiagnosticSeverity::Error,
                                            std::move(message));
}

std::vector<zarvek_core::Diagnostic> take_file_findings(std::vector<zarvek_core::ReadIssue>& issues,
                                                        bool io_error_active) {
  std::vector<zarvek_core::Diagnostic> findings;
  std::erase_if(issues, [&](zarvek_core::ReadIssue& issue) {
    if (!issue.file_finding) return false;
    if (io_error_active) {
      findings.push_back(zarvek_core::file_level_diagnostic(
          std::move(issue.path), "io-error", zarvek_core::DiagnosticSeverity::Error, std::move(issue.message)));
    }
    return true;
  });
  return findings;
}

LintTargets collect_lint_paths(const LintArgs& args, const LintSession& session, std::string_view base,
                               bool lint_while_walking) {
  const LintEngine& engine = session.engine;
  std::vector<std::string> arguments;
  // an absolute path through a link to the working folder is walked and shown as its own
  // paths are, relative to it
  platform::RememberedFolders remembered;
  for (const auto& path : args.paths) {
    arguments.push_back(spelled_from_working_folder(session.frame, path.string(), &remembered));
  }
  if (arguments.empty()) arguments.emplace_back(".");

  // A file named on the command line is sent to the extension of `--ext` whatever checks select
  // it; a walked file gets the same answer.
  const zarvek_core::WalkTargets walk_targets{.every_language = args.ext.has_value()};
  LintTargets targets;
  for (const auto& argument : arguments) {
    struct stat metadata {};
    const bool is_folder = ::stat(argument.c_str(), &metadata) == 0 && S_ISDIR(metadata.st_mode);
    if (args.force_exclude && force_excluded(engine, zarvek_core::display_path(base, argument), is_folder)) continue;
    if (is_folder) {
      std::vector<std::string> included;
      if (lint_while_walking) {
        auto walked = zarvek_core::walk_and_lint(engine, base, argument);
        append(targets.walk_findings, std::move(walked.diagnostics));
        append(targets.issues, std::move(walked.issues));
        targets.files_checked += walked.files_checked;
        included = std::move(walked.included);
      } else {
        auto walked = zarvek_core::walk_lint_targets(argument, base, engine, walk_targets);
        add_walked(targets, std::move(walked.files));
        append(targets.issues, std::move(walked.issues));
        included = std::move(walked.included);
      }
      if (engine.is_included) {
        const std::unordered_set<std::string> found(included.begin(), included.end());
        auto extra = zarvek_core::walk_lint_targets_except(argument, base, engine, found, walk_targets);
        add_walked(targets, std::move(extra.files));
        append(targets.issues, std::move(extra.issues));
      }
      continue;
    }
    if (auto error = open_error(argument)) {
      if (session.io_error_active) {
        targets.argument_findings.push_back(argument_io_error(base, argument, std::move(*error)));
      }
      continue;
    }
    targets.files.push_back(zarvek_core::LintPath{argument, true});
  }
  return targets;
}

}  // namespace zarvek_lint
