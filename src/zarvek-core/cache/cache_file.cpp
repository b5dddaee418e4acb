// Writing and reading the cache file.
#include "zarvek-core/cache/cache_file.hpp"

#include <algorithm>
#include <array>
#include <expected>

#include "platform/json/parse.hpp"
#include "platform/json/record.hpp"
#include "platform/json/writer.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_core {

namespace {

using platform::json::JsonRead;
using platform::json::JsonValue;
using platform::json::read_json_string;
using platform::json::read_json_usize;
using platform::reader::field;
using platform::reader::RecordShape;

// Writes the cache as JSON and reads it back by two routes that have to agree. read_cache_json
// first streams the bytes through WrittenFormReader, a state machine that accepts only the layout
// write_cache_json produces. When that stops, the same bytes are parsed again from the start into
// a tree, which read_entries and read_finding turn into records under looser rules. Member names,
// their order and this severity table tie the writer to both readers, so a change to one has to be
// carried into the others. Either route yields a whole cache or nothing.
constexpr std::array<std::string_view, 4> kSeverityNames{"Hint", "Info", "Warning", "Error"};

// The keys go out in the order of kMembers. Another order would still give a readable file, but
// WrittenFormReader would refuse the first finding and the load would take the slower tree route.
void write_finding(const Diagnostic& finding, platform::json::JsonWriter& json) {
  json.begin_object();
  json.key("path");
  json.string(finding.path);
  json.key("rule");
  json.string(finding.rule);
  json.key("severity");
  // The enumerator's value is the index, so the table must keep the declared order of
  // DiagnosticSeverity. Both readers go back by casting the index found: "Warning" at 2 becomes
  // the enumerator with value 2.
  json.string(kSeverityNames[static_cast<std::size_t>(finding.severity)]);
  json.key("start");
  json.unsigned_integer(finding.start);
  json.key("end");
  json.unsigned_integer(finding.end);
  json.key("line");
  json.unsigned_integer(finding.line);
  json.key("column");
  json.unsigned_integer(finding.column);
  json.key("end_line");
  json.unsigned_integer(finding.end_line);
  json.key("end_column");
  json.unsigned_integer(finding.end_column);
  json.key("file_level");
  json.boolean(finding.file_level);
  json.key("message");
  json.string(finding.message);
  json.end_object();
}

platform::ReadError not_a(std::string_view expected, const JsonValue& value) {
  return platform::ReadError{platform::reader::invalid_type(platform::json::describe_json(value), expected), "",
                             std::nullopt};
}

JsonRead<DiagnosticSeverity> read_severity(const JsonValue& value) {
  if (const auto* name = value.get_if<std::string>()) {
    for (std::size_t i = 0; i < kSeverityNames.size(); ++i) {
      if (*name == kSeverityNames[i]) return static_cast<DiagnosticSeverity>(i);
    }
  }
  // Reached both by a value that is not a string and by a string outside the table, so an unknown
  // name is reported as a wrong type.
  return std::unexpected(not_a("a severity name", value));
}

JsonRead<bool> read_bool(const JsonValue& value) {
  if (const bool* flag = value.get_if<bool>()) return *flag;
  return std::unexpected(not_a("a boolean", value));
}

// An object with the eleven members in any order (other members skipped; "end_line",
// "end_column" and "file_level" may be missing), or an array of the eleven values in order.
const RecordShape<Diagnostic, JsonValue>& finding_shape() {
  using D = Diagnostic;
  static const auto shape = [] {
    auto built = platform::json::json_record<D>("Diagnostic", {{"path", field(&D::path, read_json_string)},
                                                               {"rule", field(&D::rule, read_json_string)},
                                                               {"severity", field(&D::severity, read_severity)},
                                                               {"start", field(&D::start, read_json_usize)},
                                                               {"end", field(&D::end, read_json_usize)},
                                                               {"line", field(&D::line, read_json_usize)},
                                                               {"column", field(&D::column, read_json_usize)},
                                                               {"end_line", field(&D::end_line, read_json_usize)},
                                                               {"end_column", field(&D::end_column, read_json_usize)},
                                                               {"file_level", field(&D::file_level, read_bool)},
                                                               {"message", field(&D::message, read_json_string)}});
    for (auto& f : built.fields) {
      if (f.key == "end_line" || f.key == "end_column" || f.key == "file_level") {
        f.presence = platform::reader::Presence::Optional;
      }
    }
    return built;
  }();
  return shape;
}

JsonRead<Diagnostic> read_finding(const JsonValue& value) {
  Diagnostic finding;
  finding.end_line = 0;  // what a missing optional member leaves
  finding.end_column = 0;
  finding.file_level = false;
  // Fills the prepared object in place, so the three values set above survive when their members
  // are absent.
  if (auto read = platform::reader::read_record_into(finding, value, finding_shape()); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return finding;
}

JsonRead<CacheEntries> read_entries(const JsonValue& value) {
  const auto* members = value.get_if<platform::json::JsonObject>();
  if (members == nullptr) return std::unexpected(not_a("a map", value));
  CacheEntries entries;
  entries.reserve(members->size());
  for (const platform::json::JsonMember& member : *members) {
    // One unreadable finding fails the whole map: its error is returned at once and the entries
    // gathered so far are dropped.
    auto findings = platform::reader::read_sequence(member.value, read_finding);
    if (!findings) return std::unexpected(std::move(findings.error()));
    entries.insert_or_assign(member.key, std::move(*findings));
  }
  return entries;
}

const RecordShape<StoredCache, JsonValue>& stored_shape() {
  static const auto shape =
      platform::json::json_record<StoredCache>("Stored",
                                               {{"fingerprint", field(&StoredCache::fingerprint, read_json_string)},
                                                {"entries", field(&StoredCache::entries, read_entries)}});
  return shape;
}

// Reads the form the program writes, {"fingerprint":…,"entries":{key:[finding,…],…}} with
// every finding an object of its eleven members in declared order, straight into the cache,
// without a tree of values: a warm run reads the whole file, and this is most of its cost.
// Anything else stops it, and the record reader decides what that text holds. Texts are copied
// rather than taken, so that the parser's token buffer keeps its room from one text to the next.
class WrittenFormReader final : public platform::json::JsonEvents {
 public:
  // The position in this array is the value of member_, and the case numbers below are these
  // positions: 0 is path, 3 is start, 10 is message. Moving a name means changing write_finding
  // and those cases with it.
  static constexpr std::array<std::string_view, 11> kMembers{"path",       "rule",       "severity", "start",
                                                             "end",        "line",       "column",   "end_line",
                                                             "end_column", "file_level", "message"};

  // The cache read, once the whole text was read in the written form.
  std::optional<StoredCache> take() && {
    // Done is reached only through the closing brace of the outer object, so a partly filled
    // stored_ is never handed out.
    if (at_ != At::Done) return std::nullopt;
    return std::move(stored_);
  }

  // Nothing in the written form is null, negative or fractional, so these three events are refused
  // in every state.
  bool null() override { return false; }
  bool negative_integer(std::int64_t) override { return false; }
  bool number(double) override { return false; }

  bool begin_object() override {
    switch (at_) {
      case At::Document: return to(At::FingerprintKey);
      case At::EntriesValue: return to(At::EntryKey);
      case At::Finding:
        // The finding before was moved into findings_, so this object is given fresh values before
        // it is filled again.
        finding_ = Diagnostic{};
        member_ = 0;
        return to(At::MemberKey);
      default: return false;
    }
  }
  bool end_object() override {
    switch (at_) {
      // A cache without entries is valid: for "entries":{} the opening brace leads from
      // EntriesValue to EntryKey, and the closing one from here to DocumentEnd.
      case At::EntryKey: return to(At::DocumentEnd);
      case At::DocumentEnd: return to(At::Done);
      case At::MemberKey:
        // After ten members member_ is 10, not 11, and the finding is refused here; the tree route
        // then decides whether the absent one was optional.
        if (member_ != kMembers.size()) return false;
        findings_.push_back(std::move(finding_));
        return to(At::Finding);
      default: return false;
    }
  }
  bool begin_array() override {
    if (at_ != At::Findings) return false;
    findings_.clear();
    return to(At::Finding);
  }
  bool end_array() override {
    if (at_ != At::Finding) return false;
    // a key written twice keeps its last findings, as the record reader keeps them
    stored_.entries.insert_or_assign(std::move(entry_key_), std::move(findings_));
    findings_ = {};
    return to(At::EntryKey);
  }
  bool key(std::string& name) override {
    switch (at_) {
      case At::FingerprintKey: return name == "fingerprint" && to(At::FingerprintValue);
      case At::EntriesKey: return name == "entries" && to(At::EntriesValue);
      case At::EntryKey: entry_key_ = name; return to(At::Findings);
      // The bound is tested first: after the eleventh member member_ is 11, and a further key is
      // refused without indexing past kMembers. As to() comes last, a refused name leaves the
      // state unchanged.
      case At::MemberKey: return member_ < kMembers.size() && name == kMembers[member_] && to(At::MemberValue);
      default: return false;
    }
  }
  bool string(std::string& text) override {
    if (at_ == At::FingerprintValue) {
      stored_.fingerprint = text;
      return to(At::EntriesKey);
    }
    if (at_ != At::MemberValue) return false;
    // Only the members that hold text have a case, so a string where start belongs (member 3)
    // stops the stream.
    switch (member_) {
      case 0: finding_.path = text; break;
      case 1: finding_.rule = text; break;
      case 2: {
        const auto* name = std::find(kSeverityNames.begin(), kSeverityNames.end(), text);
        if (name == kSeverityNames.end()) return false;
        finding_.severity = static_cast<DiagnosticSeverity>(name - kSeverityNames.begin());
        break;
      }
      case 10: finding_.message = text; break;
      default: return false;
    }
    return next_member();
  }
  bool unsigned_integer(std::uint64_t value) override {
    if (at_ != At::MemberValue) return false;
    switch (member_) {
      case 3: finding_.start = value; break;
      case 4: finding_.end = value; break;
      case 5: finding_.line = value; break;
      case 6: finding_.column = value; break;
      case 7: finding_.end_line = value; break;
      case 8: finding_.end_column = value; break;
      default: return false;
    }
    return next_member();
  }
  bool boolean(bool value) override {
    if (at_ != At::MemberValue || member_ != 9) return false;
    finding_.file_level = value;
    return next_member();
  }

 private:
  // Where the reading stands: what the next event must be.
  enum class At {
    Document,
    FingerprintKey,
    FingerprintValue,
    EntriesKey,
    EntriesValue,
    EntryKey,  // a file's key, or the end of the entries
    Findings,
    Finding,  // a finding, or the end of the file's findings
    MemberKey,
    MemberValue,
    DocumentEnd,
    Done,
  };

  bool to(At next) {
    at_ = next;
    return true;
  }
  // Counts the member just read. After message this makes member_ 11, the value end_object()
  // requires at the closing brace.
  bool next_member() {
    ++member_;
    return to(At::MemberKey);
  }

  At at_ = At::Document;
  StoredCache stored_;
  std::string entry_key_;
  std::vector<Diagnostic> findings_;
  Diagnostic finding_;
  // Index of the member expected next, which is also how many of this finding were read.
  std::size_t member_ = 0;
};

}  // namespace

std::string write_cache_json(std::string_view fingerprint, const CacheEntries& entries) {
  std::string out;
  out.reserve(128);
  platform::StringWriter writer(out);
  platform::json::JsonWriter json(writer);
  json.begin_object();
  // The fingerprint has to come first, because WrittenFormReader accepts the "entries" key only
  // after the fingerprint's value.
  json.key("fingerprint");
  json.string(fingerprint);
  json.key("entries");
  json.begin_object();
  for (const auto& [key, findings] : entries) {
    json.key(key);
    json.begin_array();
    for (const Diagnostic& finding : findings) write_finding(finding, json);
    json.end_array();
  }
  json.end_object();
  json.end_object();
  return out;
}

std::optional<StoredCache> read_cache_json(std::string_view bytes) {
  WrittenFormReader written;
  // A refusal here is no verdict on the file, which may only have its members in another order.
  // What was streamed so far goes unused, and the bytes are read afresh below.
  if (platform::json::stream_json(bytes, written)) {
    if (auto stored = std::move(written).take()) return stored;
  }
  auto document = platform::json::parse_json(bytes);
  if (!document) return std::nullopt;
  auto stored = platform::reader::read_record(*document, stored_shape());
  if (!stored) return std::nullopt;
  return std::move(*stored);
}

}  // namespace zarvek_core
