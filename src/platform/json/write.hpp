// Writing a `JsonValue` as compact JSON: no whitespace, the members of every object in
// ascending byte order of their keys (of duplicate keys the last one), the standard escapes.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace platform::json {

// Appends the compact form of `value` to `out`.
void append_json(std::string& out, const JsonValue& value);
std::string write_json(const JsonValue& value);
// The same compact form as a text that a message quotes rather than as a document: a "##[" or a
// "##vso[" is written as it is, since the line that shows the message escapes it as it escapes every other
// quoted text (platform/io/output_lines.hpp), and a document that carries the message escapes it
// again as a string of its own.
std::string json_text(const JsonValue& value);

// Appends `text` as a JSON string: quote and backslash escaped, \b \t \n \f \r, the other
// control characters below 0x20 as \u00XX with lower-case digits, and the `[` of a "##[" or a
// "##vso[" as \u005b, the same value, so that no document holds the mark of a command that a CI runner
// reading the output would obey (platform/text/runner_commands.hpp); every other byte as it is.
void append_json_string(std::string& out, std::string_view text);

// Appends a value that is not an array or an object: null, a boolean, an integer, a number in
// the shortest form that reads back (a whole number keeps ".0", a non-finite one is null), or a
// string as `append_json_string` writes it. Arrays and objects append nothing.
void append_json_scalar(std::string& out, const JsonValue& value);

}  // namespace platform::json
