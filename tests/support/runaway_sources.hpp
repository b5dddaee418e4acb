// Sources on which tree-sitter's error recovery runs away: one syntax error near the top (an
// f-string or a template substitution left open) and then ordinary lines, on which each parse
// action redoes work that grows with the file, so the whole parse grows with its square; or a
// syntax error every few bytes, each of which the parser handles at a cost many times that of
// the bytes around it. Each comes with its twin, the same lines without the errors, which parses
// in linear time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// `head`, then numbered copies of `line` ("@" stands for the number) up to at least `size`
// bytes, then `tail`.
inline std::string repeated_lines(std::string_view head, std::string_view line, std::size_t size,
                                  std::string_view tail) {
  std::string text(head);
  for (std::size_t i = 0; text.size() < size; ++i) {
    for (const char c : line) {
      if (c == '@') {
        text += std::to_string(i);
      } else {
        text += c;
      }
    }
  }
  text += tail;
  return text;
}

// A Python file of about `size` bytes whose first line opens an f-string substitution, ending
// with a call to `print`.
inline std::string runaway_python(std::size_t size) {
  return repeated_lines("s = f'{\n", "x@ = @\n", size, "print(1)\n");
}
inline std::string runaway_python_twin(std::size_t size) {
  return repeated_lines("s = f'{1}'\n", "x@ = @\n", size, "print(1)\n");
}

// A JavaScript file of about `size` bytes whose first line leaves a template substitution
// open, ending with a call to `console.log`.
inline std::string runaway_javascript(std::size_t size) {
  return repeated_lines("var s = `${a} ${\n", "foo(@);\n", size, "console.log(1);\n");
}
inline std::string runaway_javascript_twin(std::size_t size) {
  return repeated_lines("var s = `${a} ${b}`;\n", "foo(@);\n", size, "console.log(1);\n");
}

// A file of about `size` bytes after `head` with a syntax error every few bytes (`a+b a+b …`:
// nothing ends one expression before the next), on which the parser handles one error after
// another, then `tail`; its twin ends each expression with a semicolon, which JavaScript,
// TypeScript and Python all read as valid.
inline std::string dense_errors(std::string_view head, std::size_t size, std::string_view tail) {
  return repeated_lines(head, "a+b ", size, tail);
}
inline std::string dense_errors_twin(std::string_view head, std::size_t size, std::string_view tail) {
  return repeated_lines(head, "a+b; ", size, tail);
}

}  // namespace test_support
