// What a CI runner that reads the program's output takes for a command of its own, and the
// escaped form that keeps a line from being one.
//
// The GitHub runner reads each line of a job's output (split at a line feed, a carriage return
// or both) and obeys it as a workflow command when, after its leading white space, it starts
// with "::", or when it holds the older "##[" anywhere. The Azure Pipelines agent obeys a line
// that holds "##vso[" anywhere as one of its logging commands (setting a variable, a secret, the
// search path of the next steps), on standard output and standard error alike. Such a line can
// annotate any file, add masks, change what later steps run or stop command processing for the
// rest of the job, so no value that the program quotes may make one. The runners trim every
// Unicode white space (a no-break space, an ideographic space, a line separator) and find their
// marks with text comparisons that give no weight to format characters and the other
// default-ignorable ones (a zero-width space, a soft hyphen, a variation selector): "\u200b::"
// starts with "::" for them and "#\u00ad#[" holds "##["; the same is taken of "##vso[". All are
// passed over here the same way.
//
// The escaped form follows the escapes of a line's controls (platform/reader/messages.hpp): the
// first colon of such a "::" is written `\u{3a}`, the `[` of such a "##[" or "##vso["
// `\u{5b}`. A line that starts with "::" is read by the GitHub runner as that command only,
// never as the older form, so a workflow command of the program's own (a GitHub annotation, well
// formed by its writer) keeps its leading "::" and any "##[" in its values; the Azure agent reads
// every line alike, so the "##vso[" of its values is escaped as in any other line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether the runner passes over `c` in front of a command's mark: white space, or a character
// that its comparisons ignore.
bool passed_over_before_command(char32_t c);

// Whether the runner's comparisons give `c` no weight, so that it may stand inside a mark.
bool ignored_in_command_mark(char32_t c);

// A mark that a runner obeys anywhere in a line.
enum class AnywhereMark {
  None,
  Older,    // "##[", the GitHub runner's older form
  Logging,  // "##vso[", the Azure Pipelines agent's logging commands
};

// Follows a text character by character and tells which `[` ends a mark that a runner obeys
// anywhere in a line.
class AnywhereMarks {
 public:
  // The mark that `c`, the next character of the text, ends: `None` unless it is such a `[`.
  AnywhereMark ends_mark(char32_t c);
  // Whether a number sign was just seen, so that the next character matters.
  bool watching() const { return number_signs_ != 0; }

 private:
  int number_signs_ = 0;  // the number signs just before, up to two
  int letters_ = 0;       // the letters of "vso" seen after two number signs
};

// `line`, one line of output without its line feed and with its controls already escaped, with
// nothing that a runner would read as a command but the program's own: with `own_command` a line
// that starts with "::" (a workflow command of the program's own) keeps its marks but the `[` of
// every "##vso[", which is escaped; any other line has the first colon of a "::" at its start
// escaped and the `[` of every "##[" and "##vso[".
std::string without_runner_commands(std::string_view line, bool own_command = false);

}  // namespace platform
