// Whole and ranged parses of a file, within their budget.
#include "zarvek-norvel/language.hpp"

namespace zarvek_norvel {

namespace {

// The budget of a parse of n bytes: kFixedSteps + n / kBytesPerStep steps, and kFixedBytes +
// kBytesAskedPerByte × n bytes asked. On the benchmark corpora (bench-parse_work) the most any
// file needs is about a twentieth of its steps and a twelfth of its bytes; per byte, files of
// 16 KiB and more need at most 0.03 steps and 107 bytes. The parses that run away need
// thousands of bytes per byte at 100 KB, and more the longer the file: they reach the budget
// after a small part of their work. The fixed part lets a small file finish whatever its shape.
constexpr std::uint64_t kFixedSteps = 50'000;
constexpr std::uint64_t kBytesPerStep = 4;
constexpr std::uint64_t kFixedBytes = std::uint64_t{128} << 20;
constexpr std::uint64_t kBytesAskedPerByte = 512;
// The work of the grammar's external scanner: kFixedScanner + kScannerPerByte × n. Real files
// (HTML pages, Python, JavaScript and Rust sources) need at most a thirtieth of it, and a valid
// file nested a few hundred levels deep (as deep as a scanner state counts as part of its call)
// a fiftieth; a scanner that reads to the end of the text at each call, or rebuilds at each call
// a state that grows with the text, reaches the budget of 2 MB in about two seconds of
// processor time.
constexpr std::uint64_t kFixedScanner = std::uint64_t{16} << 20;
constexpr std::uint64_t kScannerPerByte = 64;
// The syntax errors the parser handles: kFixedRecoveries + n / kBytesPerRecovery. Each costs the
// parser tens of microseconds, the time of a few kilobytes of a valid file, so the budget lets
// them cost about a fifth of a valid file's parse. The files of the benchmark corpora hardly have
// any: fully counted, none of 8 KiB or more has one in 400 bytes, and as counted (where they come
// in runs) none has any. A file with an error every few bytes (`a+b a+b …`, one error in four
// bytes) reaches the budget after a sixtieth of its errors, in about the time that a valid file
// of its size takes to parse. The fixed part lets a small file finish whatever its errors, in a
// twentieth of a second or so.
constexpr std::uint64_t kFixedRecoveries = 1'000;
constexpr std::uint64_t kBytesPerRecovery = 256;

std::size_t parsed_bytes(platform::Utf8View text, std::span<const TSRange> ranges) {
  if (ranges.empty()) return text.size();
  std::size_t total = 0;
  for (const TSRange& range : ranges) total += range.end_byte - range.start_byte;
  return total;
}

std::expected<ParsedSource, norvel_core::ParseError> parsed(
    std::expected<norvel_core::SyntaxRoot, norvel_core::ParseError> root, norvel_language::SupportLang language) {
  if (!root) return std::unexpected(root.error());
  return ParsedSource{std::move(*root), language};
}

}  // namespace

norvel_core::ParseWork parse_budget(std::size_t size) {
  return norvel_core::ParseWork{.steps = kFixedSteps + size / kBytesPerStep,
                                .bytes = kFixedBytes + kBytesAskedPerByte * size,
                                .scanner = kFixedScanner + kScannerPerByte * size,
                                .recoveries = kFixedRecoveries + size / kBytesPerRecovery};
}

std::expected<ParsedSource, norvel_core::ParseError> parse_source(norvel_language::SupportLang language,
                                                                  platform::Utf8View text,
                                                                  std::span<const TSRange> included_ranges) {
  norvel_core::ParseMeter meter{.budget = parse_budget(parsed_bytes(text, included_ranges)), .spent = {}};
  return parsed(norvel_core::parse_text_counted(text, language, included_ranges, meter), language);
}

std::expected<ParsedSource, norvel_core::ParseError> reparse_source(norvel_language::SupportLang language,
                                                                    platform::Utf8View text,
                                                                    const ParsedSource& previous) {
  norvel_core::ParseMeter meter{.budget = parse_budget(text.size()), .spent = {}};
  return parsed(norvel_core::reparse_text(text, language, previous.root, meter), language);
}

}  // namespace zarvek_norvel
