// Whether /proc/self/exe is the file of this program's code, from the system's account of the
// code it executed, and the words that start the program again from its command line. That
// /proc/self/exe names another file when the program is started through the loader or valgrind,
// and which words start the child then, is shown by the command-line cases.
#include "platform/process/own_program.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Only its address matters: it is a sample of code linked into this executable, for the tests
// below to look up.
int a_function_of_this_program() { return 7; }

TEST(OwnProgram, ProcExeIsTheFileOfThisProgramsCodeAlone) {
  struct Case {
    const char* name;
    const void* address;
    bool own;
  };
  int on_stack = 0;
  const auto on_heap = std::make_unique<int>(0);
  // The address is looked up at run time, because `&getpid` in an executable that is not
  // position-independent can be a stub inside the executable itself, which would count as the
  // program's own code.
  const void* in_the_c_library = ::dlsym(RTLD_DEFAULT, "getpid");
  ASSERT_NE(in_the_c_library, nullptr);
  const Case cases[] = {
      {"a function of this program", reinterpret_cast<const void*>(&a_function_of_this_program), true},
      {"a function of the C library", in_the_c_library, false},
      {"the stack", &on_stack, false},
      {"the heap", on_heap.get(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::proc_exe_is_file_of(c.address), c.own) << c.name;
}

TEST(OwnProgram, StartedDirectlyItsWordIsTheFileThatProcExeNames) {
  const auto words = platform::own_program_words(reinterpret_cast<const void*>(&a_function_of_this_program));
  ASSERT_TRUE(words.has_value()) << words.error().message();
  // The link's target is compared, not the path `/proc/self/exe`, which would name a different
  // file in each process that reads it. Comparing the whole vector also rules out extra words.
  EXPECT_EQ(*words, std::vector<std::string>{std::filesystem::read_symlink("/proc/self/exe").string()});
}

// The name stands in parentheses and may itself hold blanks and parentheses, so fields can be
// counted only from the last closing one. After it, `before` fills 23 fields, and the code's start
// and end are the 24th and 25th.
TEST(OwnProgram, TheExecutedCodeIsReadAfterTheProgramsName) {
  using Range = std::optional<std::pair<std::uintptr_t, std::uintptr_t>>;
  // the fields up to the code's: state, ppid, pgrp, session, tty, tpgid, flags, four fault
  // counts, four times, priority, nice, threads, itrealvalue, starttime, vsize, rss, rsslim
  const std::string before = " S 1 7 7 0 -1 4194560 120 0 0 0 1 2 0 0 20 0 1 0 555 5009408 300 18446744073709551615 ";
  struct Case {
    const char* name;
    std::string text;
    Range range;
  };
  // With the name `(a) (b c) )`, counting from the first closing parenthesis would add three
  // words, and the 24th and 25th fields would be 5009408 and 300 instead of 94000 and 98000. Both
  // numbers must be present and whole; a range of `0 0` counts as no code, not as an empty range.
  const Case cases[] = {
      {"a plain name", "4242 (zarvek)" + before + "94000 98000 140730 0 0\n", Range{{94000, 98000}}},
      {"a name with blanks and parentheses", "4242 (a) (b c) )" + before + "94000 98000 140730\n",
       Range{{94000, 98000}}},
      {"the code's end last on the line", "4242 (zarvek)" + before + "94000 98000", Range{{94000, 98000}}},
      {"no code (the kernel's own threads)", "2 (kthreadd)" + before + "0 0 0 0\n", std::nullopt},
      {"a field that is no number", "4242 (zarvek)" + before + "94000 x 0\n", std::nullopt},
      {"the line cut short", "4242 (zarvek)" + before + "94000", std::nullopt},
      {"no name", "4242 zarvek S 1 7", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::executed_code_range(c.text), c.range) << c.name;
}

TEST(OwnProgram, ThisProgramsCodeLiesWhereTheSystemSaysItExecutedCode) {
  std::ifstream file("/proc/self/stat");
  std::string text;
  ASSERT_TRUE(std::getline(file, text));
  const auto range = platform::executed_code_range(text);
  ASSERT_TRUE(range.has_value()) << text;
  const auto code = reinterpret_cast<std::uintptr_t>(&a_function_of_this_program);
  // The start belongs to the range and the end does not. This holds when the test program is
  // executed directly; through the loader, the system would report the loader's code.
  EXPECT_LE(range->first, code);
  EXPECT_LT(code, range->second);
}

// The arguments after the program's name are matched against the end of the command line. The word
// before them is the program's path, and what stands between the first word and that path is kept
// as it is.
TEST(OwnProgram, TheWordsBeforeTheProgramsArgumentsStartItAgain) {
  using Words = std::optional<std::vector<std::string>>;
  const std::string loader = "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2";
  struct Case {
    const char* name;
    // A view made with `sv` keeps the zero bytes that end each word. Built from a plain `const
    // char*`, "ld.so\0/z\0lint\0" would stop after the five characters of `ld.so`.
    std::string_view command_line;
    // As `main` receives them: the first is the program's name, which need not equal its path on
    // the command line, as `zk` for `./zarvek` shows.
    std::vector<const char*> arguments;
    std::string working_folder;
    Words words;
  };
  // The first word always gives way to the file passed as `loader`, even when started directly. In
  // `ld.so --argv0 zk ./zarvek lint` with the arguments `zk` and `lint`, `lint` is taken off the
  // end and `./zarvek` becomes `/w/./zarvek`: joined to the folder, not normalized. A path without
  // a slash stays bare, since the loader searches for it. Arguments that do not fit the words give
  // no answer.
  const Case cases[] = {
      {"started directly", "zarvek\0rules\0conform\0x\0"sv, {"zarvek", "rules", "conform", "x"}, "/w", Words{{loader}}},
      {"the loader and a whole path",
       "/lib64/ld-linux-x86-64.so.2\0/opt/z/zarvek\0lint\0"sv,
       {"/opt/z/zarvek", "lint"},
       "/w",
       Words{{loader, "/opt/z/zarvek"}}},
      {"the loader's options, and a relative path",
       "ld.so\0--library-path\0/opt/z/lib\0--inhibit-cache\0bin/zarvek\0lint\0-\0"sv,
       {"bin/zarvek", "lint", "-"},
       "/home/u/co",
       Words{{loader, "--library-path", "/opt/z/lib", "--inhibit-cache", "/home/u/co/bin/zarvek"}}},
      {"another name for the program",
       "ld.so\0--argv0\0zk\0./zarvek\0lint\0"sv,
       {"zk", "lint"},
       "/w",
       Words{{loader, "--argv0", "zk", "/w/./zarvek"}}},
      {"the program's path given as its name too",
       "ld.so\0--argv0\0./zarvek\0./zarvek\0lint\0"sv,
       {"./zarvek", "lint"},
       "/w",
       Words{{loader, "--argv0", "./zarvek", "/w/./zarvek"}}},
      {"a newline in the path",
       "ld.so\0new\nline/zarvek\0lint\0"sv,
       {"new\nline/zarvek", "lint"},
       "/w",
       Words{{loader, "/w/new\nline/zarvek"}}},
      {"a name that the loader searches",
       "ld.so\0zarvek\0lint\0"sv,
       {"zarvek", "lint"},
       "/w",
       Words{{loader, "zarvek"}}},
      {"the root folder", "ld.so\0zarvek/zarvek\0"sv, {"zarvek/zarvek"}, "/", Words{{loader, "/zarvek/zarvek"}}},
      {"an empty argument", "ld.so\0/z\0\0lint\0"sv, {"/z", "", "lint"}, "/w", Words{{loader, "/z"}}},
      {"the last word without its end", "ld.so\0/z\0lint"sv, {"/z", "lint"}, "/w", Words{{loader, "/z"}}},
      {"arguments that the command line does not end with", "ld.so\0/z\0lint\0"sv, {"/z", "list"}, "/w", std::nullopt},
      {"more arguments than words", "/z\0lint\0"sv, {"ld.so", "/z", "lint"}, "/w", std::nullopt},
      {"no arguments", "/z\0"sv, {}, "/w", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::restart_words(c.command_line, c.arguments, loader, c.working_folder), c.words) << c.name;
  }
}

}  // namespace
