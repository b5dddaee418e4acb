// Whether /proc/self/exe is the file of this program's code: it is for a function of this test
// program, and it is not for what lies elsewhere: a function of the C library (another file),
// memory of the stack or the heap (no file). That /proc/self/exe names another file when the
// program is started through the loader or valgrind is shown by the command-line cases.
#include "platform/process/own_program.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

int a_function_of_this_program() { return 7; }

TEST(OwnProgram, ProcExeIsTheFileOfThisProgramsCodeAlone) {
  struct Case {
    const char* name;
    const void* address;
    bool own;
  };
  int on_stack = 0;
  const auto on_heap = std::make_unique<int>(0);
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

}  // namespace
