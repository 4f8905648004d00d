// The JSON reader's memory limit: it bounds the memory a decoding really holds, for texts of
// every shape, and texts within it decode as they always did.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "pipe_helpers.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "tests/common/sanitizers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// A text of `n` repetitions of `element`, separated by commas, between `open` and `close`.
std::string repeated(std::string_view open, std::string_view element, std::size_t n,
                     std::string_view close) {
  std::string text(open);
  text.reserve(open.size() + n * (element.size() + 1) + close.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text.push_back(',');
    text.append(element);
  }
  text.append(close);
  return text;
}

// Members "k0", "k1", ... with the value `value`, each key padded to `keyLength` bytes.
std::string members(std::size_t n, std::size_t keyLength, std::string_view value) {
  std::string text = "{";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text.push_back(',');
    std::string key = "k" + std::to_string(i);
    key.resize(std::max(key.size(), keyLength), '-');
    text += '"' + key + "\":";
    text.append(value);
  }
  text.push_back('}');
  return text;
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> text;  // a text of this shape that grows with n
  bool dataset = false;
  // How a text of this shape fails while it fits the limit, if it does: the start of the message.
  std::string_view fault = {};
};

const Shape kShapes[] = {
    {"empty objects", [](std::size_t n) { return repeated("[", "{}", n, "]"); }},
    {"empty arrays", [](std::size_t n) { return repeated("[", "[]", n, "]"); }},
    {"numbers", [](std::size_t n) { return repeated("[", "1", n, "]"); }},
    {"short strings", [](std::size_t n) { return repeated("[", R"("a")", n, "]"); }},
    {"strings of 30 bytes",
     [](std::size_t n) { return repeated("[", R"("abcdefghijklmnopqrstuvwxyz0123")", n, "]"); }},
    {"small objects", [](std::size_t n) { return repeated("[", R"({"k":[1,"x"]})", n, "]"); }},
    {"nested arrays", [](std::size_t n) { return repeated("[", "[[[[1]]]]", n, "]"); }},
    {"members", [](std::size_t n) { return members(n, 2, "null"); }},
    {"members with long keys", [](std::size_t n) { return members(n, 40, "{}"); }},
    {"dataset members", [](std::size_t n) { return members(n, 2, "[]"); }, true},
    {"one long string", [](std::size_t n) { return '"' + std::string(16 * n, 'x') + '"'; }},
    {"one long escaped string",
     [](std::size_t n) { return repeated("\"", "\\u00e9", 4 * n, "\""); }},
    {"one long number", [](std::size_t n) { return std::string(16 * n, '7'); }, false,
     "json: number out of range at offset 0"},
    {"literals", [](std::size_t n) { return repeated("[", "true", n, "]"); }},
    {"empty objects and line feeds", [](std::size_t n) { return repeated("[", "{}\n", n, "]"); }},
    {"white space after the value", [](std::size_t n) { return "1" + std::string(16 * n, '\n'); }},
    // The parser fails at the end of a long stretch it keeps, and copies it into its message.
    {"a long string, then text after it",
     [](std::size_t n) { return '"' + std::string(16 * n, 'x') + "\" x"; }, false,
     "json: invalid character 'x' after top-level value"},
    {"a long string that does not end",
     [](std::size_t n) { return "[\"" + std::string(16 * n, 'x'); }, false,
     "json: unexpected end of input"},
    {"literals, then a fault", [](std::size_t n) { return repeated("[", "true", n, ",x]"); }, false,
     "json: invalid character 'x'"},
    {"line feeds, then a fault",
     [](std::size_t n) { return "[1" + std::string(16 * n, '\n') + "x]"; }, false,
     "json: invalid character 'x'"},
};

// The address space this process has mapped, in bytes.
std::size_t mappedBytes() {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs `check` in a child process and expects it to exit with status 0; what it prints on
// standard error says what failed.
void expectInChild(const std::function<bool()>& check) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(check() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// For every shape, texts of growing size decode under an address-space limit of the memory
// limit and a little more: each either decodes or fails with the memory limit's own error,
// never for want of memory, and the growing texts do reach that error. So whatever the reader
// accepts fits in the memory it is given, whatever the ratio of its values to its text.
TEST(JSONMemoryLimit, BoundsThePeakOfEveryShape) {
  if (pipette::testing::kReservesAddressSpace) GTEST_SKIP() << "not meaningful under a sanitizer";
  constexpr std::size_t kLimit = std::size_t{32} << 20;
  // The allocator's own rounding and the blocks it keeps mapped, beyond what the reader counts.
  constexpr std::size_t kSlack = kLimit / 4 + (std::size_t{8} << 20);
  expectInChild([] {
    for (const Shape& shape : kShapes) {
      bool refused = false;
      for (std::size_t n = 1024; n <= (std::size_t{1} << 24) && !refused; n *= 2) {
        const std::string text = shape.text(n);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = mappedBytes() + kLimit + kSlack;
        ::setrlimit(RLIMIT_AS, &limit);
        const Result r = shape.dataset ? parseJSONDataset(text, kLimit) : parseJSON(text, kLimit);
        const std::string message(r.message());
        limit.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_AS, &limit);
        const std::string_view tooLarge =
            shape.dataset ? "json: dataset too large" : "result too large";
        refused = message == tooLarge;
        const bool fault = !shape.fault.empty() && message.starts_with(shape.fault);
        if (!r.ok() && !refused && !fault) {
          std::fprintf(stderr, "%s, n = %zu: %s\n", shape.name, n, message.c_str());
          return false;
        }
      }
      if (!refused) {
        std::fprintf(stderr, "%s: never refused\n", shape.name);
        return false;
      }
    }
    return true;
  });
}

// Texts within the limit decode exactly as without one; the step that passes it fails.
TEST(JSONMemoryLimit, RefusesOnlyWhatPassesIt) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  // A list of 8,192 numbers takes 320 KiB of Values, twice that while its elements move into it;
  // one of 32,768 would take 1.25 MiB, twice that while it is made.
  EXPECT_EQ(parseJSON(repeated("[", "1", 8'192, "]"), kLimit).value().asList().size(), 8'192u);
  EXPECT_EQ(parseJSON(repeated("[", "1", 32'768, "]"), kLimit).message(), "result too large");
  EXPECT_EQ(parseJSONDataset("{\"a\":" + repeated("[", "1", 32'768, "]") + "}", kLimit).message(),
            "json: dataset too large");
  // The parser keeps the bytes from one string or number to the next, and copies them into its
  // message when it fails there: a long string, a long number, a long stretch of structure.
  EXPECT_TRUE(parseJSON('"' + std::string(kLimit / 12, 'x') + '"', kLimit).ok());
  // So one string counts some seven times its length, as README states: one of a seventh of the
  // limit (less its key and braces) always fits.
  const std::string seventh(kLimit / 7 - 64, 'x');
  EXPECT_TRUE(parseJSON('"' + seventh + '"', kLimit).ok());
  EXPECT_TRUE(parseJSONDataset("{\"s\":\"" + seventh + "\"}", kLimit).ok());
  EXPECT_TRUE(parseJSONDataset("{\"s\":\"" + seventh + "\"} ", kLimit).ok());
  EXPECT_EQ(parseJSON('"' + std::string(kLimit / 3, 'x') + '"', kLimit).message(),
            "result too large");
  EXPECT_EQ(parseJSON(std::string(kLimit / 3, '1'), kLimit).message(), "result too large");
  EXPECT_TRUE(parseJSON(repeated("[", "{}", kLimit / 256, "]"), kLimit).ok());
  EXPECT_EQ(parseJSON(repeated("[", "{}", kLimit / 8, "]"), kLimit).message(), "result too large");
  EXPECT_EQ(parseJSON("1" + std::string(kLimit / 8, '\n'), kLimit).message(), "result too large");
  // Text after the value is reported as such, however large.
  EXPECT_EQ(parseJSON("1 \"" + std::string(kLimit, 'x') + "\"", kLimit).message(),
            "json: invalid character '\"' after top-level value at offset 2");
  // Within the limit the value, its kinds and its errors are those of the unlimited reader.
  for (std::string_view text :
       {R"({"a":[1,"x",true,null,{},[]],"b":{"c":[{}]}})", R"([1 2])", R"({"a":1,"a":[]})"}) {
    EXPECT_EQ(describe(parseJSON(text, 64 << 10)), describe(parseJSON(text))) << text;
    EXPECT_EQ(describe(parseJSONDataset(text, 64 << 10)), describe(parseJSONDataset(text))) << text;
  }
  // Empty containers are one shared object each: a million of them take a million Values.
  const Result empties = parseJSON(repeated("[", "{}", 1'000'000, "]"), 128 << 20);
  ASSERT_TRUE(empties.ok()) << empties.message();
  EXPECT_EQ(&empties.value().asList().front().asMap(), &empties.value().asList().back().asMap());
}

}  // namespace
}  // namespace pipette::data
