// Parsing and rendering of replacement templates.
#include "norvel-core/template.hpp"

#include <algorithm>

#include "norvel-core/replacer.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_core {
namespace {

// Lowercase letters end a name, so `$Name` refers to `N` and leaves "ame" as literal text.
bool is_name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The length of the UTF-8 character that starts with `lead`.
std::size_t char_length(char lead) {
  // Where char is signed, a lead byte would be negative and pass the ASCII test without this cast.
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0x80) return 1;
  if ((byte & 0xE0) == 0xC0) return 2;
  if ((byte & 0xF0) == 0xE0) return 3;
  if ((byte & 0xF8) == 0xF0) return 4;
  // A byte that cannot lead a character counts as one, so a scan always moves forward.
  return 1;
}

// Captured code, moved from the indentation of the line on which it starts to `indent`.
void append_captured(std::string& out, std::string_view code, std::size_t code_start, std::size_t indent,
                     std::string_view document) {
  // Re-indentation leaves single-line code as it is, so the look-back in the document is skipped.
  if (code.find('\n') == std::string_view::npos) {
    out += code;
    return;
  }
  out += reindent_lines(indent, code, indentation_at(document, code_start)).view();
}

void append_reference(std::string& out, const MetaVarExtract& ref, const MetaVarEnv& env) {
  switch (ref.kind) {
    case MetaVarExtract::Kind::Single:
      if (auto node = env.single(ref.name))
        append_captured(out, node->text(), node->start_byte(), ref.indent, node->source());
      return;
    case MetaVarExtract::Kind::Multiple:
      if (const NodeRun* run = env.multi_run(ref.name); run && !run->empty()) {
        const Node first = *run->front();
        append_captured(out, *run->text(), first.start_byte(), ref.indent, first.source());
      }
      return;
    case MetaVarExtract::Kind::Transformed:
      // Transformed text is treated as starting from indentation 0, so each line after its first
      // gains `ref.indent` spaces.
      if (auto text = env.transformed(ref.name)) out += reindent_lines(ref.indent, *text, 0).view();
      return;
  }
}

}  // namespace

// The span points into this template's own vector and must not outlive it.
std::span<const MetaVarExtract> FixTemplate::vars() const {
  if (const auto* with = std::get_if<WithMetaVar>(&value)) return with->vars;
  return {};
}

// Cuts the text at each reference: the literal text before it becomes a fragment, and the
// reference goes to `vars`.
FixTemplate parse_fix_template(std::string_view text, char32_t sigil, std::span<const std::string> transformed_names) {
  const std::string one = platform::utf8_encode(sigil);
  const std::string two = one + one;
  const std::string three = two + one;
  FixTemplate::WithMetaVar parts;
  std::size_t segment_start = 0;
  std::size_t scan = 0;
  while (true) {
    const std::size_t at = text.find(one, scan);
    if (at == std::string_view::npos) break;
    const std::string_view from_sigil = text.substr(at);
    // The longest prefix is tested first, since a text that starts with three sigils also starts
    // with one.
    const std::size_t prefix = from_sigil.starts_with(three) ? three.size()
                               : from_sigil.starts_with(two) ? two.size()
                                                             : one.size();
    const std::size_t name_start = at + prefix;
    std::size_t name_end = name_start;
    while (name_end < text.size() && is_name_char(text[name_end])) ++name_end;
    // Without a name, only one sigil is skipped and the search resumes. In `$$$$A` the first `$`
    // stays literal and the other three make `A` a Multiple reference. `segment_start` stays put,
    // so the skipped text lands in the next fragment.
    if (name_end == name_start) {
      scan = at + char_length(text[at]);
      continue;
    }
    MetaVarExtract ref;
    ref.name = std::string(text.substr(name_start, name_end - name_start));
    // Three sigils win over `transformed_names`; one and two sigils are treated alike.
    if (prefix == three.size()) {
      ref.kind = MetaVarExtract::Kind::Multiple;
    } else if (std::find(transformed_names.begin(), transformed_names.end(), ref.name) != transformed_names.end()) {
      ref.kind = MetaVarExtract::Kind::Transformed;
    } else {
      ref.kind = MetaVarExtract::Kind::Single;
    }
    ref.indent = indentation_at(text, at);
    parts.fragments.emplace_back(text.substr(segment_start, at - segment_start));
    parts.vars.push_back(std::move(ref));
    segment_start = scan = name_end;
  }
  if (parts.vars.empty()) return FixTemplate{FixTemplate::Textual{std::string(text)}};
  // The tail is added even when empty, which keeps one fragment more than references.
  parts.fragments.emplace_back(text.substr(segment_start));
  return FixTemplate{std::move(parts)};
}

// Indentation is applied twice: captures first move to their reference's place in the template,
// then the whole result moves to the matched line. With the match on a line indented by 4, the
// template "{\n  $A\n}" puts the capture at 6 spaces and the closing brace at 4.
std::string render_template(const FixTemplate& fix, const NodeMatch& match) {
  const std::size_t indent = indentation_at(match.node.source(), match.node.start_byte());
  std::string out;
  if (const auto* textual = std::get_if<FixTemplate::Textual>(&fix.value)) {
    out = textual->text;
  } else {
    const auto& parts = std::get<FixTemplate::WithMetaVar>(fix.value);
    if (!parts.fragments.empty()) out = parts.fragments.front();
    // The empty case is split off because `size() - 1` would wrap around; the minimum keeps
    // `fragments[i + 1]` in range.
    const std::size_t count = parts.fragments.empty() ? 0 : std::min(parts.vars.size(), parts.fragments.size() - 1);
    for (std::size_t i = 0; i < count; ++i) {
      append_reference(out, parts.vars[i], match.env);
      out += parts.fragments[i + 1];
    }
  }
  CowText shifted = reindent_lines(indent, out, 0);
  // A borrowed result means nothing was shifted and it only views `out`, so `out` itself is
  // returned.
  if (shifted.is_owned()) return std::move(shifted).into_string();
  return out;
}

}  // namespace norvel_core
