// Test helper: fake extensions written as small Python scripts into a temporary folder that
// is removed again, and the command words that start them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

// What every fake extension can use: the request lines as they arrive (raw bytes), and
// writing raw bytes or a reply object to standard output at once.
inline constexpr const char* kFakeExtensionPrelude = R"PY(
import json, os, sys, time
def requests():
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            return
        yield line, json.loads(line)
def send(raw):
    sys.stdout.buffer.write(raw)
    sys.stdout.buffer.flush()
def reply(request, result):
    send(json.dumps({"jsonrpc": "2.0", "id": request["id"], "result": result}).encode() + b"\n")
def rules(*ids):
    return {"rules": [{"id": i, "languages": ["python"]} for i in ids]}
)PY";

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarvek-ext-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

  // Writes the prelude and `body` as a script and returns the words that run it.
  std::vector<std::string> script(const std::string& name, const std::string& body,
                                  const std::vector<std::string>& arguments = {}) const {
    const auto file = path_ / (name + ".py");
    std::ofstream(file) << kFakeExtensionPrelude << body;
    std::vector<std::string> words{"python3", file.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
