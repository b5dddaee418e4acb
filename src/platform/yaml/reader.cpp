// libyaml adapter: events are gathered per document, then folded into a node tree with an
// explicit stack (no recursion over the input's nesting). Nesting is counted while the events
// are pulled, so a text nested far past the budget is refused at the first level too deep,
// before libyaml has scanned the rest of it.
#include "platform/yaml/reader.hpp"

#include <yaml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform::yaml {
namespace {

SourcePosition position_of(const yaml_mark_t& mark) {
  return {static_cast<std::uint32_t>(mark.line + 1), static_cast<std::uint32_t>(mark.column + 1)};
}

std::string text_of(const yaml_char_t* chars) {
  return chars == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(chars));
}

ScalarStyle style_of(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::Literal;
    case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::Folded;
    default: return ScalarStyle::Plain;
  }
}

// The part of a libyaml event the tree needs, owned.
struct Event {
  yaml_event_type_t type;
  std::string anchor;
  YamlNode node;  // kind, text, style, tag and position for scalars and collection starts
};

// Owns a libyaml parser over a borrowed text.
class Parser {
 public:
  explicit Parser(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() { yaml_parser_delete(&parser_); }

  // The next event, or the parser's error.
  std::expected<Event, ReadError> next() {
    yaml_event_t raw;
    if (!yaml_parser_parse(&parser_, &raw)) return std::unexpected(error());
    Event event{raw.type, {}, {}};
    switch (raw.type) {
      case YAML_SCALAR_EVENT:
        event.anchor = text_of(raw.data.scalar.anchor);
        event.node.text.assign(reinterpret_cast<const char*>(raw.data.scalar.value), raw.data.scalar.length);
        event.node.style = style_of(raw.data.scalar.style);
        event.node.tag = text_of(raw.data.scalar.tag);
        break;
      case YAML_SEQUENCE_START_EVENT:
        event.node.kind = YamlNode::Kind::Sequence;
        event.anchor = text_of(raw.data.sequence_start.anchor);
        event.node.tag = text_of(raw.data.sequence_start.tag);
        break;
      case YAML_MAPPING_START_EVENT:
        event.node.kind = YamlNode::Kind::Mapping;
        event.anchor = text_of(raw.data.mapping_start.anchor);
        event.node.tag = text_of(raw.data.mapping_start.tag);
        break;
      case YAML_ALIAS_EVENT: event.anchor = text_of(raw.data.alias.anchor); break;
      default: break;
    }
    event.node.position = position_of(raw.start_mark);
    yaml_event_delete(&raw);
    return event;
  }

 private:
  ReadError error() const {
    ReadError out;
    out.message = parser_.problem != nullptr ? parser_.problem : "invalid YAML text";
    if (parser_.error == YAML_SCANNER_ERROR || parser_.error == YAML_PARSER_ERROR) {
      out.position = position_of(parser_.problem_mark);
    }
    return out;
  }
  yaml_parser_t parser_;
};

struct Anchored {
  YamlNode node;
  std::size_t size;    // nodes in the subtree
  std::size_t height;  // collection levels in the subtree
  std::size_t bytes;   // what a copy of the subtree takes: node records and texts
};

// What one node of a tree takes in memory, without its children.
std::size_t node_bytes(const YamlNode& node) { return sizeof(YamlNode) + node.text.size() + node.tag.size(); }

// Folds the events of one document (without its start and end events) into its tree.
class TreeBuilder {
 public:
  TreeBuilder(const YamlLimits& limits, std::size_t event_count)
      : max_depth_(limits.max_depth),
        expansion_budget_(limits.alias_expansions_per_event * event_count),
        byte_budget_(limits.max_alias_bytes) {}

  std::expected<YamlNode, ReadError> build(std::vector<Event>& events) {
    // only anchors that an alias names are kept, so unused anchors cost no copies
    for (const Event& event : events) {
      if (event.type == YAML_ALIAS_EVENT) aliased_.insert(event.anchor);
    }
    for (Event& event : events) {
      switch (event.type) {
        case YAML_SCALAR_EVENT: {
          const std::size_t bytes = node_bytes(event.node);
          if (!finish(std::move(event.node), event.anchor, Measure{1, 0, bytes})) {
            return std::unexpected(repetition_error());
          }
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          const std::size_t bytes = node_bytes(event.node);
          stack_.push_back(Frame{std::move(event.node), std::move(event.anchor), std::nullopt, Measure{1, 0, bytes}});
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          Frame frame = std::move(stack_.back());
          stack_.pop_back();
          frame.measure.height += 1;
          if (!finish(std::move(frame.node), frame.anchor, frame.measure)) return std::unexpected(repetition_error());
          break;
        }
        case YAML_ALIAS_EVENT: {
          auto found = anchors_.find(event.anchor);
          if (found == anchors_.end()) return std::unexpected(limit_error("unknown anchor", event.node.position));
          const Anchored& anchored = found->second;
          if (stack_.size() + anchored.height > max_depth_) {
            return std::unexpected(limit_error("recursion limit exceeded", event.node.position));
          }
          if (!spend(anchored.size, anchored.bytes)) return std::unexpected(repetition_error());
          (void)finish(YamlNode(anchored.node), "", Measure{anchored.size, anchored.height, anchored.bytes});
          break;
        }
        default: break;
      }
    }
    if (!root_) return YamlNode{};  // libyaml always yields a node; an empty scalar otherwise
    return std::move(*root_);
  }

 private:
  // The size of a finished subtree: nodes, collection levels, bytes.
  struct Measure {
    std::size_t size;
    std::size_t height;
    std::size_t bytes;
  };
  struct Frame {
    YamlNode node;
    std::string anchor;
    std::optional<YamlNode> pending_key;
    Measure measure;
  };

  static ReadError limit_error(std::string message, SourcePosition position) {
    return ReadError{std::move(message), "", position};
  }
  static ReadError repetition_error() { return ReadError{"repetition limit exceeded", "", std::nullopt}; }

  // Counts a copy of `nodes` nodes taking `bytes` against the document's budgets, before the
  // copy is made; false once either is spent.
  bool spend(std::size_t nodes, std::size_t bytes) {
    expansions_ += nodes;
    copied_bytes_ += bytes;
    return expansions_ <= expansion_budget_ && copied_bytes_ <= byte_budget_;
  }

  // Hands a finished node to its parent (or makes it the root) and records its anchor. The
  // copy kept for an anchor is charged like an alias expansion: nested anchors around a large
  // node would otherwise copy it once per level. False when that spends the budget.
  bool finish(YamlNode node, const std::string& anchor, Measure measure) {
    if (!anchor.empty() && aliased_.contains(anchor)) {
      if (!spend(measure.size, measure.bytes)) return false;
      anchors_.insert_or_assign(anchor, Anchored{node, measure.size, measure.height, measure.bytes});
    }
    if (stack_.empty()) {
      root_ = std::move(node);
      return true;
    }
    Measure& parent_measure = stack_.back().measure;
    parent_measure.size += measure.size;
    parent_measure.bytes += measure.bytes;
    if (measure.height > parent_measure.height) parent_measure.height = measure.height;
    Frame& parent = stack_.back();
    if (parent.node.is_sequence()) {
      parent.node.items.push_back(std::move(node));
    } else if (!parent.pending_key) {
      parent.pending_key = std::move(node);
    } else {
      parent.node.entries.push_back(YamlEntry{std::move(*parent.pending_key), std::move(node)});
      parent.pending_key.reset();
    }
    return true;
  }

  std::size_t max_depth_;
  std::size_t expansion_budget_;
  std::size_t byte_budget_;
  std::size_t expansions_ = 0;
  std::size_t copied_bytes_ = 0;
  std::vector<Frame> stack_;
  std::unordered_map<std::string, Anchored> anchors_;
  std::unordered_set<std::string> aliased_;
  std::optional<YamlNode> root_;
};

}  // namespace

std::vector<std::expected<YamlDocument, ReadError>> read_yaml_documents(std::string_view text,
                                                                        const YamlLimits& limits) {
  std::vector<std::expected<YamlDocument, ReadError>> documents;
  Parser parser(text);
  std::vector<Event> events;
  std::size_t depth = 0;  // collections open in the current document
  bool in_document = false;
  while (true) {
    auto event = parser.next();
    if (!event) {
      documents.push_back(std::unexpected(std::move(event.error())));
      return documents;
    }
    const yaml_event_type_t type = event->type;
    if (type == YAML_STREAM_END_EVENT) return documents;
    if (type == YAML_DOCUMENT_START_EVENT) {
      in_document = true;
      events.clear();
      depth = 0;
      continue;
    }
    if (type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT) {
      if (depth >= limits.max_depth) {
        documents.push_back(std::unexpected(ReadError{"recursion limit exceeded", "", event->node.position}));
        return documents;
      }
      ++depth;
    } else if ((type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT) && depth > 0) {
      --depth;
    }
    if (type == YAML_DOCUMENT_END_EVENT && in_document) {
      in_document = false;
      // the document's start and end events count as parser events of the document
      TreeBuilder builder(limits, events.size() + 2);
      auto root = builder.build(events);
      if (!root) {
        documents.push_back(std::unexpected(std::move(root.error())));
        return documents;
      }
      documents.push_back(YamlDocument{std::move(*root)});
      continue;
    }
    if (in_document) events.push_back(std::move(*event));
  }
}

}  // namespace platform::yaml
