// The lines mode on several threads, in this process (so that ThreadSanitizer sees its threads):
// standard output and standard error must be those of the sequential mode byte for byte, for
// inputs that mix every kind of record and cross many chunks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/lines.hpp"
#include "cli/parallel_lines.hpp"
#include "cli/writer.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::cli {
namespace {

// A file of the running test's own, named after it and the process, removed with the object.
class ScratchFile {
 public:
  explicit ScratchFile(std::string_view name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = (std::filesystem::path(::testing::TempDir()) /
             (std::string(test->test_suite_name()) + "." + test->name() + "." +
              std::to_string(::getpid()) + "." + std::string(name)))
                .string();
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() { std::remove(path_.c_str()); }

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  [[nodiscard]] std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
};

struct LinesOutcome {
  int status = 0;
  std::string out;
  std::string err;
  bool operator==(const LinesOutcome&) const = default;
};

// runLines over `input` with `jobs` threads, the pipe compiled unless `lenient`.
LinesOutcome runLinesOver(const std::string& input, std::string_view pipeText, unsigned jobs,
                          OutputForm form = {}, bool lenient = false) {
  const ScratchFile in("in"), out("out"), err("err");
  std::ofstream(in.path(), std::ios::binary) << input;
  std::optional<data::Compilation> compiled;
  if (!lenient) compiled = data::Compile(pipeText);
  const LinesPipe pipe{compiled ? &*compiled->pipe : nullptr, pipeText};
  const int inFd = ::open(in.path().c_str(), O_RDONLY);
  const int outFd = ::open(out.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFd = ::open(err.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  LinesOutcome outcome;
  {
    Writer outWriter(outFd);
    Writer errWriter(errFd, 0);
    outcome.status = runLines(inFd, "input", pipe, form, jobs, outWriter, errWriter);
  }
  ::close(inFd);
  ::close(outFd);
  ::close(errFd);
  outcome.out = out.read();
  outcome.err = err.read();
  return outcome;
}

// Good records, failed lookups, lines that are no JSON or no object, evaluation errors, blank
// lines, a record longer than a chunk and many short ones, so that the records of one run fall
// in many chunks.
std::string mixedInput() {
  std::string input;
  for (int i = 0; i < 30000; ++i) {
    switch (i % 9) {
      case 0:
        input += "{\"name\":\"AtEst" + std::to_string(i) + "\",\"n\":7}\n";
        break;
      case 1:
        input += "{\"n\":" + std::to_string(i) + "}\n";  // no name: a warning, then nil
        break;
      case 2:
        input += "not json\n";
        break;
      case 3:
        input += "\n  \t\r\n";
        break;
      case 4:
        input += "[1,2]\n";
        break;
      case 5:
        input += "{\"name\":[1,\"x\"]}\n";  // a list: the string command rejects it
        break;
      case 6:
        input += "{\"name\":\"" + std::string(i == 6 ? kChunkBytes * 3 : 40, 'x') + "\"}\n";
        break;
      case 7:
        input += "{\"name\":\"a\xff\",\"name\":\"later\"}\r\n";
        break;
      default:
        input += "{\"name\":\"\\u00c9t\\u00e9\"}\n";
        break;
    }
  }
  return input + "{\"name\":\"last, without a line feed\"}";
}

TEST(Concurrency, ParallelLinesWriteExactlyWhatSequentialLinesWrite) {
  const std::string input = mixedInput();
  const struct {
    std::string_view pipe;
    OutputForm form;
    bool lenient;
  } cases[] = {
      {"index:name | strtolower | md5", {}, false},
      {"index:name | toupper", {.kind = true, .json = true}, false},
      {"tojson | length", {}, false},  // every record read whole
      {"index:name | strtolower | md5", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    const LinesOutcome sequential = runLinesOver(input, c.pipe, 1, c.form, c.lenient);
    EXPECT_EQ(sequential.status, 1);  // some records fail
    for (const unsigned jobs : {2U, 4U, 8U}) {
      EXPECT_EQ(runLinesOver(input, c.pipe, jobs, c.form, c.lenient), sequential)
          << jobs << " threads";
    }
  }
}

TEST(Concurrency, ParallelLinesOfAnEmptyOrOneRecordInput) {
  for (const std::string input : {"", "\n\n", "{\"name\":\"A\"}", "{}\n"}) {
    EXPECT_EQ(runLinesOver(input, "index:name | tolower", 4),
              runLinesOver(input, "index:name | tolower", 1))
        << input;
  }
}

}  // namespace
}  // namespace pipette::cli
