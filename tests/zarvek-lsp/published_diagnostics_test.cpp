// Document uris as paths, and findings as the protocol's diagnostics.
#include "zarvek-lsp/published_diagnostics.hpp"

#include <gtest/gtest.h>

#include "platform/json/write.hpp"
#include "support/temp_tree.hpp"

namespace {

using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;

TEST(UriToPath, DecodesAndMakesRelativeToTheRoot) {
  struct Case {
    std::string uri;
    std::string path;
  };
  // A percent sign is decoded only before two hex digits, so "%4" and "%G1%" stay as written.
  // %C3%A9 gives the two bytes of é, while %FF alone is not UTF-8 and becomes the replacement
  // character, the three bytes EF BF BD. The scheme is matched in lower case: "FILE:" stays in the
  // path, and the slashes after it become one.
  const Case cases[] = {
      {"file:///home/u/proj/src/a%20b.py", "src/a b.py"},
      {"file:///home/u/proj/%41.py", "A.py"},
      {"file:///home/u/proj/x%4", "x%4"},
      {"file:///home/u/proj/x%G1%", "x%G1%"},
      {"file:///home/u/proj/%C3%A9.py", "é.py"},
      {"file:///home/u/proj/%FF.py", "\xEF\xBF\xBD.py"},
      {"file:///home/u/other/a.py", "/home/u/other/a.py"},
      {"file:///home/u/projects/a.py", "/home/u/projects/a.py"},  // components, not a text prefix
      {"untitled:Untitled-1", "untitled:Untitled-1"},
      {"file://host/share/a.py", "host/share/a.py"},
      {"file:///home/u/proj", ""},
      {"FILE:///home/u/proj/a.py", "FILE:/home/u/proj/a.py"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zarvek_lsp::uri_to_path(c.uri, "/home/u/proj"), c.path) << c.uri;
  }
}

// An editor names a file through the folder it opened, which may be a link to the server's
// root: the document lies under the root all the same.
TEST(UriToPath, ThroughALinkToTheRoot) {
  test_support::TempTree tree;
  tree.folder("real/src");
  tree.folder("other");
  tree.link("link", "real");
  const std::string t = tree.root().string();
  const auto root = tree.root() / "real";
  struct Case {
    std::string uri;
    std::string path;
  };
  // What counts is which leading part of the path is the root folder itself: t/link leads to
  // t/real, so it is dropped and "src/a b.py" is left. With ".." the match already holds at
  // t/link, and the rest is not resolved. A folder that is not the root, or does not exist, leaves
  // the path absolute.
  const Case cases[] = {
      {"file://" + t + "/link/src/a%20b.py", "src/a b.py"},
      {"file://" + t + "/link", ""},
      {"file://" + t + "/link//", ""},
      {"file://" + t + "//link//src/a.py", "src/a.py"},
      {"file://" + t + "/link/../real/src/a.py", "../real/src/a.py"},  // the rest as the uri spells it
      {"file://" + t + "/other/a.py", t + "/other/a.py"},
      {"file://" + t + "/missing/a.py", t + "/missing/a.py"},
  };
  for (const auto& c : cases) EXPECT_EQ(zarvek_lsp::uri_to_path(c.uri, root), c.path) << c.uri;
}

TEST(LspDiagnostic, RangesSeveritiesAndFields) {
  Diagnostic d{.path = "a.py",
               .rule = "no-print",
               .severity = DiagnosticSeverity::Error,
               .start = 0,
               .end = 0,
               .line = 3,
               .column = 5,
               .end_line = 3,
               .end_column = 9,
               .file_level = false,
               .message = "m"};
  EXPECT_EQ(platform::json::write_json(zarvek_lsp::lsp_diagnostic(d)),
            R"({"code":"no-print","message":"m","range":{"end":{"character":8,"line":2},"start":{"character":4,)"
            R"("line":2}},"severity":1,"source":"zarvek"})");
  d.severity = DiagnosticSeverity::Hint;
  d.file_level = true;
  EXPECT_EQ(platform::json::write_json(zarvek_lsp::lsp_diagnostic(d)),
            R"({"code":"no-print","message":"m","range":{"end":{"character":0,"line":0},"start":{"character":0,)"
            R"("line":0}},"severity":4,"source":"zarvek"})");
  // Zero lies below the first line and column and stays 0, where a bare subtraction of 1 would
  // give no valid position.
  EXPECT_EQ(platform::json::write_json(zarvek_lsp::lsp_position(0, 0)), R"({"character":0,"line":0})");
  const std::pair<DiagnosticSeverity, std::uint64_t> severities[] = {{DiagnosticSeverity::Warning, 2},
                                                                     {DiagnosticSeverity::Info, 3}};
  for (const auto& [severity, number] : severities) {
    d.severity = severity;
    // The number has to be held as an unsigned 64-bit value, since get_if asks for that type and
    // not for an equal number of another.
    EXPECT_EQ(*zarvek_lsp::lsp_diagnostic(d).find("severity")->get_if<std::uint64_t>(), number);
  }
}

}  // namespace
