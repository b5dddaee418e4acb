// How the comments of a file are found, chosen from its file name; a file without a comment
// style holds no suppression comments and is never scanned for them.
#pragma once

#include <optional>
#include <string_view>

namespace zarvek_core {

enum class CommentStyle {
  Hash,            // "#" to the end of the line, anywhere; quoted and triple-quoted strings skipped
  HashAfterSpace,  // "#" at a line's start or after a blank; quoted strings skipped
  Slash,           // "//" and "/* */"; strings, template literals and regular expressions skipped
  Markup,          // "<!-- -->"
};

// By the extension of the file name (the text after its last "/"), exactly and
// case-sensitively; when no extension matches, by the whole name ("Dockerfile",
// "Dockerfile.<anything>", "Makefile").
std::optional<CommentStyle> comment_style_of_path(std::string_view path);

}  // namespace zarvek_core
