// ChainedError: wrapping, display, and the chain of any typed error and its causes.
#include "platform/chained_error.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A typed error of one sentence.
struct Leaf {
  std::string display() const { return "leaf"; }
};

// A typed error that may wrap another of its kind.
struct Node {
  std::string sentence;
  std::shared_ptr<const Node> inner;
  std::string display() const { return sentence; }
  std::optional<platform::ChainedError> cause() const {
    if (inner) return platform::chain(*inner);
    return std::nullopt;
  }
};

TEST(ChainedError, ChainOfTypedErrorsGivesSentencesOutermostFirst) {
  EXPECT_EQ(platform::chain(Leaf{}).messages(), std::vector<std::string>{"leaf"});
  const Node innermost{"c", nullptr};
  const Node middle{"b", std::make_shared<const Node>(innermost)};
  const Node outer{"a", std::make_shared<const Node>(middle)};
  EXPECT_EQ(platform::chain(outer).messages(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(platform::chain(innermost).display(), "c");
  // a chain stays as it is, not folded into one message
  const auto chained = platform::ChainedError("inner").wrap("outer");
  EXPECT_EQ(platform::chain(chained).messages(), chained.messages());
}

TEST(ChainedError, DisplaysOutermostFirstJoinedByColon) {
  const platform::ChainedError inner("No such file or directory (os error 2)");
  const auto outer = inner.wrap("cannot read `a.toml`").wrap("the server failed");
  EXPECT_EQ(outer.display(), "the server failed: cannot read `a.toml`: No such file or directory (os error 2)");
  EXPECT_EQ(outer.message(), "the server failed");
  EXPECT_EQ(outer.messages().size(), 3u);
  // wrapping a copy leaves the original alone
  EXPECT_EQ(inner.display(), "No such file or directory (os error 2)");
}

TEST(ChainedError, FromMessagesKeepsOrder) {
  const auto error = platform::ChainedError::from_messages({"a", "b"});
  EXPECT_EQ(error.display(), "a: b");
  EXPECT_EQ(platform::ChainedError::from_messages({}).display(), "");
}

// A typed error whose display is a list of problems, one a line.
struct Listed {
  std::vector<std::string> problems;
  std::vector<std::string> display_lines() const { return problems; }
  std::string display() const { return "unused"; }
};

// A message is one line whatever it holds; only a lined message keeps its lines, each following
// the last line of the message before it.
TEST(ChainedError, DisplayLinesKeepOnlyTheProgramsOwnLines) {
  const platform::ChainedError quoted("unknown rule `x\n::error::forged`");
  EXPECT_EQ(quoted.wrap("cannot load").display_lines(),
            std::vector<std::string>{"cannot load: unknown rule `x\n::error::forged`"});
  const auto listed = platform::chain(Listed{{"a.toml: one", "b.toml: two"}});
  EXPECT_EQ(listed.display_lines(), (std::vector<std::string>{"a.toml: one", "b.toml: two"}));
  const auto wrapped = listed.wrap("the catalogs of the project do not load").wrap("cannot start");
  EXPECT_EQ(wrapped.display_lines(),
            (std::vector<std::string>{"cannot start: the catalogs of the project do not load: a.toml: one",
                                      "b.toml: two"}));
  EXPECT_EQ(wrapped.display(), "cannot start: the catalogs of the project do not load: a.toml: one\nb.toml: two");
  EXPECT_EQ(wrapped.messages().back(), "a.toml: one\nb.toml: two");
  EXPECT_EQ(platform::ChainedError::of_lines({}).display_lines(), std::vector<std::string>{""});
}

}  // namespace
