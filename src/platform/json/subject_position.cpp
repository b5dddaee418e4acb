// Finding a node of a JSON tree in its text by walking both together.
#include "platform/json/subject_position.hpp"

#include <cstddef>
#include <vector>

#include "platform/text/line_index.hpp"

namespace platform::json {

namespace {

// Walks a text that is known to be the JSON of the tree: every step of the tree has its token
// in the text. Nesting is bounded by the parser's depth limit, so the walk may recurse.
class SubjectWalk {
 public:
  SubjectWalk(std::string_view text, const void* subject) : text_(text), subject_(subject) {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;  // a byte order mark, which the parser skips
  }

  // Walks over `value` and gives the offset of its last byte; the subject's is kept when met,
  // after which the rest of the walk is cut short.
  std::size_t walk(const JsonValue& value) {
    skip_blanks();
    std::size_t end = at_;
    if (const auto* object = value.get_if<JsonObject>()) {
      end = container(*object, [&](const JsonMember& member) {
        const std::size_t key_end = skip_string();
        if (&member == subject_) found_ = key_end;
        skip_blanks();
        ++at_;  // ':'
        if (!found_) walk(member.value);
      });
    } else if (const auto* array = value.get_if<JsonArray>()) {
      end = container(*array, [&](const JsonValue& item) { walk(item); });
    } else if (value.get_if<std::string>() != nullptr) {
      end = skip_string();
    } else {
      end = skip_scalar();
    }
    if (&value == subject_ && !found_) found_ = end;
    return end;
  }

  const std::optional<std::size_t>& found() const { return found_; }

 private:
  // `step` runs on each element, after the separator before it; the offset of the closing
  // bracket.
  template <class Element, class Step>
  std::size_t container(const std::vector<Element>& elements, Step step) {
    ++at_;  // '{' or '['
    for (const Element& element : elements) {
      skip_blanks();
      if (at_ < text_.size() && text_[at_] == ',') ++at_;
      skip_blanks();
      step(element);
      if (found_) return at_;
    }
    skip_blanks();
    return at_++;
  }

  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // From the opening quote past the closing one; the closing quote's offset.
  std::size_t skip_string() {
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    return at_++;
  }

  // A number or a literal; its last byte's offset.
  std::size_t skip_scalar() {
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
      ++at_;
    }
    return at_ > start ? at_ - 1 : start;
  }

  std::string_view text_;
  const void* subject_;
  std::size_t at_ = 0;
  std::optional<std::size_t> found_;
};

}  // namespace

std::optional<SourcePosition> json_subject_position(std::string_view text, const JsonValue& root, const void* subject) {
  if (subject == nullptr) return std::nullopt;
  SubjectWalk walk(text, subject);
  walk.walk(root);
  const auto& end = walk.found();
  if (!end || *end >= text.size()) return std::nullopt;
  return LineIndex(text).position_of(*end, ColumnUnit::Bytes);
}

}  // namespace platform::json
