// The lines of the program's output: the one way a line of text reaches standard output or
// standard error.
//
// What goes through it: every line written for a person or for a tool that reads lines: error,
// warning and notice lines and their cause chains, `[timing]` lines, help and usage texts, the
// text and GitHub reports and the statistics table of `lint`, the rules listing, `explain`, and
// the lines of `rules new`, `rules test` and `rules conform`. Nothing else writes a line: the
// standard streams' own writers (platform/process/standard_output.hpp) are used directly only for
// documents of a machine format (JSON, SARIF, the language server's messages), whose strings
// carry the original values escaped by that format (the JSON writer writes the `[` of a "##["
// or a "##vso[" as `\u005b`, platform/json/write.hpp). Two other things reach standard error: the
// message of a broken invariant (platform/invariant.hpp), escaped the same way and written
// without a lock just before the process stops, and what the children that share the program's
// standard error write themselves (an extension, `git init`).
//
// Invariant: a line is handed as its text, without its line feed, and is written as that text
// with every control character but the tab escaped (`output_line_text`,
// platform/reader/messages.hpp: the C0 controls, line feed and carriage return included, DEL,
// the C1 controls and the bidirectional controls), followed by one line feed. No byte written
// here is a control but that line feed and a tab. So a value that a line quotes stays on the
// line, even where the site that made the line forgot to escape it, and can neither drive a
// terminal nor start a line of its own. Nor is any line one that a CI runner reads as a workflow
// command (platform/text/runner_commands.hpp): a "::" at its start, after white space, has its
// first colon written `\u{3a}`, and every "##[" and "##vso[" its bracket written `\u{5b}`;
// only the GitHub report's own annotations, written with `own_command`, keep their leading "::"
// and, as the GitHub runner reads them as that command only, any "##[" of their values (a
// "##vso[" in them is escaped, as the Azure agent reads every line alike). A text of
// several lines that the program lays out itself (a usage, a list of problems, an excerpt of a
// file, a README) is handed as its lines, so that no value inside one of them can add a line.
//
// Ownership: a `LineWriter` borrows the writer it writes to, which must outlive it; it keeps
// nothing but that reference.
//
// Thread safety: one `write_error_lines` call writes all its lines with one write under the lock
// of standard error, so lines of different threads never mix. A `LineWriter` over the writer of
// standard output writes under that writer's lock, held for the writer's life.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/io/output_writer.hpp"

namespace platform {

// `text` as one line of output: its controls and the marks of a runner's commands escaped, then
// "\n".
std::string output_line(std::string_view text);

// Lines onto a writer: the locked standard output, or memory.
class LineWriter {
 public:
  explicit LineWriter(OutputWriter& out) : out_(out) {}

  // Writes `text` as one line; the writer's first error, if any.
  WriteResult line(std::string_view text);
  // Writes `text`, a workflow command of the program's own (a GitHub annotation), as one line:
  // its controls escaped as `line` does, but its leading "::" and any "##[" in it kept (a
  // "##vso[" is escaped as in any line).
  WriteResult own_command(std::string_view text);
  // Writes each text as one line, in order; stops at the first error.
  WriteResult lines(std::span<const std::string> texts);

 private:
  OutputWriter& out_;
};

// Writes each text as one line on standard error, all of them with one write.
void write_error_lines(std::span<const std::string> texts);

}  // namespace platform
