// What a CI runner that reads the program's output takes for a command of its own, and the
// escaped form that keeps a line from being one.
//
// The GitHub runner reads each line of a job's output (split at a line feed, a carriage return
// or both) and obeys it as a workflow command when, after its leading white space, it starts
// with "::", or when it holds the older "##[" anywhere. Such a line can annotate any file, add
// masks or stop command processing for the rest of the job, so no value that the program
// quotes may make one. The runner trims every Unicode white space (a no-break space, an
// ideographic space, a line separator) and finds its marks with text comparisons that give no
// weight to format characters and the other default-ignorable ones (a zero-width space, a soft
// hyphen, a variation selector): "\u200b::" starts with "::" for it and "#\u00ad#[" holds "##[".
// Both are passed over here the same way.
//
// The escaped form follows the escapes of a line's controls (platform/reader/messages.hpp): the
// first colon of such a "::" is written `\u{3a}`, the `[` of such a "##[" `\u{5b}`. A line that
// starts with "::" is read as that command only, never as the older form, so a workflow command
// of the program's own (a GitHub annotation, well formed by its writer) is left as it is, a
// "##[" in its values included.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether the runner passes over `c` in front of a command's mark: white space, or a character
// that its comparisons ignore.
bool passed_over_before_command(char32_t c);

// Whether the runner's comparisons give `c` no weight, so that it may stand inside a mark.
bool ignored_in_command_mark(char32_t c);

// Follows a text character by character and tells which `[` ends a "##[".
class OldCommandMarks {
 public:
  // Whether `c`, the next character of the text, is a `[` that ends a "##[".
  bool ends_mark(char32_t c) {
    if (c == U'#') {
      if (number_signs_ < 2) ++number_signs_;
      return false;
    }
    return number_signs_ != 0 && after_number_signs(c);
  }
  // Whether a number sign was just seen, so that the next character matters.
  bool watching() const { return number_signs_ != 0; }

 private:
  bool after_number_signs(char32_t c);

  int number_signs_ = 0;  // the number signs just before, up to two
};

// `line`, one line of output without its line feed and with its controls already escaped, with
// nothing that the runner would read as a command but the program's own: with `own_command` a
// line that starts with "::" (a workflow command of the program's own) as it is; any other line
// with the first colon of a "::" at its start escaped and the `[` of every "##[" escaped.
std::string without_runner_commands(std::string_view line, bool own_command = false);

}  // namespace platform
