// Generated source files for the benchmarks: a large Python file, a large TypeScript file and a
// large JavaScript file in the style of a compiled library,
// made of varied blocks of ordinary code by a fixed pseudo-random sequence, so every run
// measures the same text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace bench_sources {

// A small deterministic generator, so every run measures the same text.
class Lcg {
 public:
  // Returns a value from 0 to bound - 1. The bound must not be zero, since it is the divisor of
  // the remainder. Each call advances the state, so adding, dropping or moving a draw changes all
  // the text generated after it.
  std::uint32_t next(std::uint32_t bound) {
    // Unsigned arithmetic wraps modulo 2^64, so the overflow of the product is well defined and
    // part of the sequence.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high bits are taken because the low bits of a generator with a power-of-two modulus
    // repeat after short periods. The shift leaves 31 bits, so the cast loses nothing. From the
    // seed 42 the first shifted value is 1220265334, and with a bound of 3 it gives 1.
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  // The fixed seed: a new object restarts the same sequence.
  std::uint64_t state_ = 42;
};

// Blocks of code that the generator repeats, numbered and varied by {0} to {3}.
constexpr std::string_view kPythonBlocks[] = {
    "def compute_{0}(a, b, c=None):\n"
    "    \"\"\"Compute a value from {0} inputs.\"\"\"\n"
    "    total = a + b * {1} - (c or 0)\n"
    "    if total > {2} and not os.path.exists(str(a)):\n"
    "        print(total)\n"
    "    for i in range(b):\n"
    "        results.append(helper_{3}(i, total, key=f\"{{i}}-{{total}}\"))\n"
    "    values = [x * 2 for x in results if x % 3 == 0]\n"
    "    return {{\"total\": total, \"values\": values, \"n\": len(values)}}\n\n",
    "class Model{0}(Base):\n"
    "    limit = {1}\n\n"
    "    def __init__(self, value: int, name: str = \"m{0}\") -> None:\n"
    "        super().__init__(name)\n"
    "        self.value = value  # stored as given\n"
    "        self.items: List[Any] = []\n\n"
    "    def update(self, other: Dict[str, Any]) -> bool:\n"
    "        try:\n"
    "            self.value += other.get(\"value\", {2})\n"
    "        except (KeyError, TypeError) as error:\n"
    "            log.warning(\"cannot update %s: %s\", self, error)\n"
    "            return False\n"
    "        return self.value < self.limit\n\n",
    "with open(os.path.join(base, \"file_{0}.txt\")) as handle:\n"
    "    data_{0} = handle.read().split()\n"
    "mapping_{0} = {{k: v for k, v in zip(data_{0}, range({1}))}}\n"
    "print(sorted(mapping_{0}.items(), key=lambda kv: (kv[1], kv[0]))[:{3}])\n\n",
};

// As in the Python blocks, these are format strings: a brace meant for the output is doubled, so
// `${{total}}` comes out as `${total}`, while {0} becomes the block's number. A single brace left
// in by mistake would be read as a placeholder.
constexpr std::string_view kTypeScriptBlocks[] = {
    "export interface Options{0} {{\n"
    "  name: string;\n"
    "  limit?: number;\n"
    "  tags: Array<string>;\n"
    "}}\n\n"
    "export function compute{0}(a: number, b: number, options: Options{0}): number {{\n"
    "  const total = a + b * {1} - (options.limit ?? 0);\n"
    "  if (total > {2} && options.tags.includes(\"x\")) {{\n"
    "    console.log(`total ${{total}} for ${{options.name}}`);\n"
    "  }}\n"
    "  for (let i = 0; i < b; i++) {{\n"
    "    results.push(helper{3}(i, total, {{ key: `${{i}}-${{total}}` }}));\n"
    "  }}\n"
    "  return results.filter((x) => x % 3 === 0).length;\n"
    "}}\n\n",
    "class Model{0}<T extends object> extends Base<T> {{\n"
    "  private items: T[] = [];\n"
    "  static readonly limit = {1};\n\n"
    "  constructor(private value: number, readonly name = \"m{0}\") {{\n"
    "    super(name);\n"
    "  }}\n\n"
    "  update(other: Partial<Record<string, number>>): boolean {{\n"
    "    try {{\n"
    "      this.value += other[\"value\"] ?? {2};\n"
    "    }} catch (error) {{\n"
    "      console.warn(\"cannot update\", this, error);\n"
    "      return false;\n"
    "    }}\n"
    "    return this.value < Model{0}.limit;\n"
    "  }}\n"
    "}}\n\n",
    "const data{0} = readFileSync(`file_{0}.txt`, \"utf8\").split(/\\s+/);\n"
    "const mapping{0} = new Map(data{0}.map((k, v) => [k, v * {1}] as const));\n"
    "console.log([...mapping{0}.entries()].sort((a, b) => a[1] - b[1]).slice(0, {3}));\n\n",
};

// Code as a compiler of a large library emits it: functions and objects whose bodies mix
// divisions, regular expressions, comparisons, templates, strings and comments.
constexpr std::string_view kJavaScriptBlocks[] = {
    "    /**\n"
    "     * Scans the text of node {0} and reports its diagnostics.\n"
    "     */\n"
    "    function scanNode{0}(node, sourceFile, options) {{\n"
    "        var start = node.pos, end = node.end, width = (end - start) / {1};\n"
    "        if (start < 0 || end > sourceFile.text.length) {{\n"
    "            return undefined; // nothing to scan\n"
    "        }}\n"
    "        for (var i = 0; i < node.children.length; i++) {{\n"
    "            var child = node.children[i];\n"
    "            if (child.kind === {2} && /^[A-Z_$][\\w$]*$/.test(child.text)) {{\n"
    "                diagnostics.push(createDiagnostic(child, \"Unexpected '{{0}}'.\", child.text));\n"
    "            }}\n"
    "        }}\n"
    "        return width > {3} ? Math.floor(width / 2) : width;\n"
    "    }}\n"
    "    ts.scanNode{0} = scanNode{0};\n",
    "    var Diagnostics{0} = {{\n"
    "        Unterminated_string_literal: diag({1}, 1, \"Unterminated_string_literal_{0}\", \"Unterminated string literal.\"),\n"
    "        Identifier_expected: diag({2}, 1, 'Identifier_expected_{0}', 'Identifier expected.'),\n"
    "        Pattern: /(?:^|\\s)([a-z]+)=(\"[^\"]*\"|'[^']*')/gi,\n"
    "        Message: function (name) {{ return `Cannot find name '${{name}}' in ${{{3} / 2}} files.`; }},\n"
    "    }};\n",
    "    function formatCount{0}(count, total) {{\n"
    "        /* a share of the total, in percent */\n"
    "        var share = total === 0 ? 0 : Math.round(count * 100 / total);\n"
    "        while (share >= {1} && count-- > 0) {{\n"
    "            share = share >>> 1;\n"
    "        }}\n"
    "        return share + \"%\" + (count < {2} ? \" (few)\" : \"\");\n"
    "    }}\n",
};

// About `lines` lines: the header, then blocks picked and varied by a fixed random sequence.
inline std::string generate(int lines, std::string header, std::span<const std::string_view> blocks) {
  // Local to the call, so the text depends on the arguments alone and not on earlier calls.
  Lcg rng;
  std::string out = std::move(header);
  // Newlines are counted with the header included and checked before a block is added, so the text
  // ends on a whole block and may run past `lines`. If the header already has enough lines, it is
  // returned alone.
  for (int n = 1; std::count(out.begin(), out.end(), '\n') < lines; ++n) {
    // The list must hold at least one block. With three blocks the first pick is index 1, the
    // class block for both Python and TypeScript.
    const std::string_view block = blocks[rng.next(static_cast<std::uint32_t>(blocks.size()))];
    // The block is chosen at run time, so fmt cannot check it while compiling; a malformed one
    // throws when it is formatted. The rising n keeps the names built from {0} distinct between
    // blocks.
    out += fmt::format(fmt::runtime(block), n, rng.next(100), rng.next(1000), rng.next(50));
  }
  return out;
}

// The header's four newlines count towards `lines`, and its imports supply the os, Any, Dict and
// List that the blocks use.
inline std::string generated_python(int lines = 10000) {
  return generate(lines, "import os\nimport sys\nfrom typing import Any, Dict, List\n\n", kPythonBlocks);
}

inline std::string generated_typescript(int lines = 10000) {
  return generate(lines, "import { readFileSync } from \"fs\";\n\n", kTypeScriptBlocks);
}

// About `bytes` bytes of JavaScript, wrapped in one function as a bundle is.
inline std::string generated_javascript(std::size_t bytes) {
  Lcg rng;
  std::string out = "var ts;\n(function (ts) {\n    \"use strict\";\n";
  // The size is tested before each block and leaves out the closing line, so the result is
  // somewhat longer than `bytes`. With zero bytes only the empty wrapper remains.
  for (int n = 1; out.size() < bytes; ++n) {
    const std::string_view block = kJavaScriptBlocks[rng.next(std::size(kJavaScriptBlocks))];
    // The + 1 makes {1} run from 1 to 100, because the first block divides by it. Braces follow
    // the same doubling: with {3} equal to 7, `${{{3} / 2}}` becomes `${7 / 2}`, and '{{0}}' stays
    // in the output as '{0}'.
    out += fmt::format(fmt::runtime(block), n, rng.next(100) + 1, rng.next(1000), rng.next(50));
  }
  // This line closes the function opened in the header. Neither passes through fmt, so their
  // braces are single. The final newline lets a caller append a comment that starts on its own
  // line.
  return out + "})(ts || (ts = {}));\n";
}

}  // namespace bench_sources
