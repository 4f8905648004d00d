// The lines mode on several threads, in this process (so that ThreadSanitizer sees its threads):
// standard output and standard error must be those of the sequential mode byte for byte, for
// inputs that mix every kind of record and cross many chunks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/lines/parallel.hpp"
#include "cli/lines/prepare.hpp"
#include "cli/lines/run.hpp"
#include "cli/lines/thread_budget.hpp"
#include "cli/options.hpp"
#include "cli/style.hpp"
#include "cli/writer.hpp"
#include "tests/common/gzip.hpp"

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
  LinesCounts counts;
  std::string progress;  // the progress line's bytes, drawn as on a terminal (not compared)
  bool operator==(const LinesOutcome& o) const {
    return status == o.status && out == o.out && err == o.err && counts.read == o.counts.read &&
           counts.written == o.counts.written && counts.dropped == o.counts.dropped &&
           counts.failed == o.counts.failed;
  }
  friend void PrintTo(const LinesOutcome& o, std::ostream* os) {
    *os << "status " << o.status << ", " << o.out.size() << " bytes out, stderr of " << o.err.size()
        << " bytes, " << o.counts.read << " read " << o.counts.written << " written "
        << o.counts.dropped << " dropped " << o.counts.failed << " failed";
  }
};

// The lines mode as the tool runs it for the command line `args` (the options after the
// program's name, FILEs included), on `jobs` threads, regular files read in ranges of
// `rangeBytes` (0: the usual size), standard output written to `outputPath` if given (not read
// back). With --progress the line is drawn, as on a terminal that is standard output too, into a
// file of its own.
LinesOutcome runLinesWith(const std::vector<std::string>& args, unsigned jobs,
                          std::size_t rangeBytes = 0, const std::string& outputPath = {}) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const ParsedOptions parsed = parseOptions(argv);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  PreparedLines prepared;
  std::string messages;
  const Style style{useColor(parsed.options.color, false, nullptr, nullptr)};
  EXPECT_EQ(prepareLines(parsed.options, style, prepared, messages), 0) << messages;
  LinesInputOptions inputs = inputsOf(parsed.options);
  inputs.jobs = jobs;
  inputs.rangeBytes = rangeBytes;
  const ScratchFile out("out"), err("err"), progress("progress");
  const int outFd = ::open((outputPath.empty() ? out.path() : outputPath).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFd = ::open(err.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int progressFd = ::open(progress.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  inputs.progress = {.show = parsed.options.progress,
                     .stats = parsed.options.stats,
                     .terminal = true,
                     .fd = progressFd};
  inputs.outputIsTerminal = true;
  LinesOutcome outcome;
  {
    Writer outWriter(outFd);
    Writer errWriter(errFd, 0);
    outcome.status = runLines(prepared.program, inputs, outWriter, errWriter, outcome.counts);
  }
  ::close(outFd);
  ::close(errFd);
  ::close(progressFd);
  outcome.out = out.read();
  outcome.err = err.read();
  outcome.progress = progress.read();
  return outcome;
}

// runLines over `input` (as -d FILE) with `jobs` threads, the pipe compiled unless `lenient`.
LinesOutcome runLinesOver(const std::string& input, std::string_view pipeText, unsigned jobs,
                          OutputForm form = {}, bool lenient = false) {
  const ScratchFile in("in");
  std::ofstream(in.path(), std::ios::binary) << input;
  std::vector<std::string> args = {"-l", "-d", in.path()};
  if (form.kind) args.push_back("-k");
  if (form.json) args.push_back("--json");
  if (lenient) args.push_back("--lenient");
  args.push_back("--");
  args.emplace_back(pipeText);
  return runLinesWith(args, jobs);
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
      // Output far larger than the lines: each chunk hands it over part by part.
      {"index:name | strrepeat:100", {}, false},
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

TEST(ThreadBudget, HalfOfWhatTheLimitLeavesHoldsTheThreads) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kStack = 8 * kMiB;
  constexpr std::uint64_t kThread = kStack + kThreadHeapReserve;
  const struct {
    std::optional<std::uint64_t> limit;
    std::uint64_t used;
    unsigned wanted;
    unsigned expected;
  } cases[] = {
      {std::nullopt, 12 * kMiB, 17, 17},                 // no limit
      {96 * kMiB, 12 * kMiB, 17, 0},                     // not one thread fits
      {12 * kMiB, 12 * kMiB, 17, 0},                     // all of it used
      {8 * kMiB, 12 * kMiB, 17, 0},                      // more used than the limit
      {12 * kMiB + 2 * kThread, 12 * kMiB, 17, 1},       // half of the room: one
      {12 * kMiB + 8 * kThread - 1, 12 * kMiB, 17, 3},   // a byte short of four
      {12 * kMiB + 8 * kThread, 12 * kMiB, 17, 4},       //
      {std::uint64_t{1} << 40, 12 * kMiB, 17, 17},       // room for more than wanted
      {~std::uint64_t{0}, ~std::uint64_t{0} - 1, 3, 0},  // no overflow at the top
  };
  for (const auto& c : cases) {
    EXPECT_EQ(threadsWithin(c.limit, c.used, kStack, c.wanted), c.expected)
        << (c.limit ? *c.limit : 0) << " " << c.used;
  }
}

TEST(ThreadBudget, TheCoresAreThoseThisProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(coresAvailable(), static_cast<unsigned>(CPU_COUNT(&all)));
  // On one of them only: one.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(coresAvailable(), 1U);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

using pipette::testing::gzipped;

// Each command line on 2, 4 and 8 threads gives what it gives on one.
void expectParallelAsSequential(const std::vector<std::vector<std::string>>& commandLines) {
  for (const std::vector<std::string>& args : commandLines) {
    std::string shown;
    for (const std::string& a : args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    const LinesOutcome sequential = runLinesWith(args, 1);
    EXPECT_FALSE(sequential.out.empty() && sequential.err.empty());
    for (const unsigned jobs : {2U, 4U, 8U}) {
      EXPECT_EQ(runLinesWith(args, jobs), sequential) << jobs << " threads";
    }
  }
}

TEST(Concurrency, ParallelLinesSetAndFilterAsSequentialLinesDo) {
  const ScratchFile in("in.jsonl");
  std::ofstream(in.path(), std::ios::binary) << mixedInput();
  const std::string& file = in.path();
  expectParallelAsSequential({
      {"-l", "--set", "h=index:name | strtolower | md5", file},
      // Three pipes: the record is decoded whole.
      {"-l", "--set", "name=index:name | toupper", "--set", "n=index:n", "--set",
       "size=tojson | length", file},
      {"-l", "--strict-set", "--set", "h=index:name | md5", file},
      {"-l", "--where", "index:n | isnull | not", file},
      {"-l", "--where", "index:name | length | eq:40", "-e", "index:name | toupper", file},
      {"-l", "--where", "index:name", file},  // never a boolean: every record dropped
      {"-l", "--where", "index:name | empty | not", "--set", "h=index:name | sha1", file},
      {"-l", "--lenient", "--where", "index:n | isnull", "--set", "h=index:name | md5", file},
      {"-l", "--color=always", "--where", "index:n | isnull | not", "-e", "index:name | md5", file},
      {"-l", "--progress", "--set", "h=index:name | md5", file},
  });
  // The progress line is drawn by the thread that writes, and cleared at the end.
  for (const unsigned jobs : {1U, 4U}) {
    const std::string drawn = runLinesWith({"-l", "--progress", "index:name", file}, jobs).progress;
    EXPECT_TRUE(drawn.starts_with("\r\x1b[Kpipette: ")) << jobs << ": " << drawn;
    EXPECT_TRUE(drawn.ends_with(" left\r\x1b[K")) << jobs << ": " << drawn;
  }
}

TEST(Concurrency, ParallelLinesReadSeveralInputsAsSequentialLinesDo) {
  const ScratchFile plain("plain.jsonl"), packed("packed.jsonl.gz"), cut("cut.jsonl.gz");
  const std::string input = mixedInput();
  std::ofstream(plain.path(), std::ios::binary) << input.substr(0, 100000);
  std::ofstream(packed.path(), std::ios::binary) << gzipped(input);
  const std::string whole = gzipped(input);
  std::ofstream(cut.path(), std::ios::binary) << whole.substr(0, whole.size() / 2);
  const std::string missing = plain.path() + ".missing";
  expectParallelAsSequential({
      {"-l", "index:name | strtolower", plain.path(), missing, packed.path(), cut.path(),
       plain.path()},
      {"-l", "--set", "h=index:name | md5", packed.path(), missing, missing, plain.path()},
      {"-l", "--where", "index:n | isnull", cut.path(), ::testing::TempDir(), plain.path()},
  });
}

// Lines of every kind a range can cut: records, failures and warnings (whose messages carry line
// numbers), blank lines, CRLF, a line longer than the bytes read past a range, and a last line
// without a line feed.
std::string linesOfEveryKind() {
  std::string input;
  for (int i = 0; i < 12; ++i) {
    input += "{\"name\":\"AtEst" + std::to_string(i) + "\"}\n";
    input += i % 3 == 0 ? "\n" : i % 3 == 1 ? "  \r\n" : "\t\n";
    input += "{\"n\":" + std::to_string(i) + "}\r\n";  // no name: a warning
    input += "no json " + std::string(static_cast<std::size_t>(i), 'x') + "\n";
    input += "{\"name\":[" + std::to_string(i) + "]}\n";  // an error
  }
  input += "{\"name\":\"" + std::string(10000, 'L') + "\"}\n";
  return input + "{\"name\":\"End\"}";
}

TEST(Concurrency, ParallelLinesReadAFileInRangesOfAnySize) {
  // Ranges of every size up to a few lines put a boundary on every byte of every line; with a
  // byte order mark before the first, and through --set (whose lines are written unchanged when
  // they fail) and --where.
  const ScratchFile plain("plain.jsonl"), marked("marked.jsonl");
  std::ofstream(plain.path(), std::ios::binary) << linesOfEveryKind();
  std::ofstream(marked.path(), std::ios::binary) << "\xef\xbb\xbf" + linesOfEveryKind();
  for (const std::string& file : {plain.path(), marked.path()}) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"-l", "--missing=warn", "index:name | strtolower", file},
        {"-l", "--set", "h=index:name | md5", "--where", "index:name | isnull | not", file},
    };
    for (const std::vector<std::string>& args : commandLines) {
      SCOPED_TRACE(args[1] + " " + file);
      const LinesOutcome sequential = runLinesWith(args, 1);
      EXPECT_NE(sequential.err.find(":60: "), std::string::npos) << sequential.err;
      for (std::size_t range = 1; range <= 120; range += range < 40 ? 1 : 17) {
        EXPECT_EQ(runLinesWith(args, 3, range), sequential) << range << "-byte ranges";
      }
      for (const std::size_t range : {4096, 9999, 10001, 20000}) {
        EXPECT_EQ(runLinesWith(args, 2, range), sequential) << range << "-byte ranges";
      }
    }
  }
}

// --stats, with its time left out.
std::string statsOf(const LinesOutcome& outcome) {
  return std::regex_replace(outcome.err, std::regex("[0-9]+\\.[0-9]{2} s"), "T");
}

TEST(Concurrency, ParallelLinesCountTheBytesOfFilesReadInRanges) {
  const ScratchFile first("first.jsonl"), second("second.jsonl");
  std::ofstream(first.path(), std::ios::binary) << "\xef\xbb\xbf" + linesOfEveryKind();
  std::ofstream(second.path(), std::ios::binary) << "{\"name\":\"x\"}\n";
  const std::vector<std::string> args = {"-l",         "--stats",    "--missing=quiet",
                                         "index:name", first.path(), second.path()};
  const std::string sequential = statsOf(runLinesWith(args, 1));
  EXPECT_NE(sequential.find("pipette: 51 records read (10.7 kB), 51 written"), std::string::npos)
      << sequential;
  for (const std::size_t range : {7, 4096}) {
    EXPECT_EQ(statsOf(runLinesWith(args, 2, range)), sequential) << range;
  }
}

// A file of lines drawn at random from pieces that break a range or a parser: CRLF, NUL bytes,
// invalid UTF-8, a byte order mark inside, runs of line feeds, failed lookups and errors, a line
// longer than a range and what is read past it; with or without a byte order mark before and a
// line feed after the last line.
std::string generatedLines(std::mt19937& random) {
  static const std::string pieces[] = {
      "{\"name\":\"AtEst\",\"n\":1}\n",
      "{\"n\":2}\r\n",
      "{\"name\":\"a\xff\xfe\"}\n",
      std::string("{\"name\":\"a\0b\"}\n", 15),
      std::string("\0\0\n", 3),
      "\n\n\n",
      "\r\n",
      "\xef\xbb\xbf{\"name\":\"inside\"}\n",
      "{\"name\":[1]}\n",
      "{\"a\":{\"b\":3},\"name\":\"z\"}\n",
      "[1,2]\n",
      "no json\n",
  };
  std::string text = random() % 4 == 0 ? "\xef\xbb\xbf" : "";
  const std::size_t lines = random() % 400;
  for (std::size_t i = 0; i < lines; ++i) {
    if (random() % 97 == 0) {
      text += "{\"name\":\"" + std::string(5000 + random() % 5000, 'L') + "\"}\n";
    } else {
      text += pieces[random() % std::size(pieces)];
    }
  }
  if (!text.empty() && random() % 2 == 0 && text.back() == '\n') text.pop_back();
  return text;
}

// The outcome with the time of --stats left out.
LinesOutcome timeLeftOut(LinesOutcome outcome) {
  outcome.err = statsOf(outcome);
  return outcome;
}

TEST(Concurrency, ParallelLinesOfGeneratedFilesAndOptionsAsSequentialLines) {
  // Several files at once (one perhaps empty, one named twice), through each kind of record
  // option, read in ranges of many sizes: each run on several threads gives what it gives on one.
  const std::vector<std::vector<std::string>> options = {
      {"--missing=warn", "index:name | strtolower"},
      {"--stats", "--missing=count", "index:name"},
      {"--set", "h=index:name | md5", "--set", "a.b=index:n"},
      {"--strict-set", "--set", "a.b.c=index:name"},
      {"--delete", "a.b", "--stats"},
      {"--where", "index:n | isnull | not", "-e", "index:name | toupper"},
      {"--count-by", "index:name | length", "--stats"},
      {"--sum", "index:n", "--missing=quiet"},
      {"--csv", "--header", "n,name", "-e", "index:n", "-e", "index:name"},
      {"--tsv", "--lenient", "-e", "index:name", "-e", "index:a.b"},
  };
  std::mt19937 random(29);
  const ScratchFile first("first.jsonl"), second("second.jsonl"), third("third.jsonl");
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::ofstream(first.path(), std::ios::binary | std::ios::trunc) << generatedLines(random);
    std::ofstream(second.path(), std::ios::binary | std::ios::trunc) << generatedLines(random);
    std::ofstream(third.path(), std::ios::binary | std::ios::trunc)
        << (round % 3 == 0 ? std::string() : generatedLines(random));
    for (const std::vector<std::string>& option : options) {
      std::vector<std::string> args = {"-l"};
      args.insert(args.end(), option.begin(), option.end());
      args.insert(args.end(), {first.path(), third.path(), second.path(), first.path()});
      SCOPED_TRACE(option.front() + " " + option.back());
      const LinesOutcome sequential = timeLeftOut(runLinesWith(args, 1));
      for (const std::size_t range : {std::size_t{7} + random() % 200, std::size_t{4096}}) {
        EXPECT_EQ(timeLeftOut(runLinesWith(args, 4, range)), sequential) << range;
      }
    }
  }
}

TEST(Concurrency, ParallelLinesCountTheBytesReadBeforeTheOutputFails) {
  // The output fails at once, and the ranges handed out after that are not read: the records
  // read before come with the bytes they were read from.
  const ScratchFile in("in.jsonl");
  std::ofstream(in.path(), std::ios::binary) << linesOfEveryKind() + "\n" + mixedInput();
  const std::regex stats("pipette: ([0-9]+) records read \\(([^)]*)\\)");
  for (const unsigned jobs : {1U, 4U}) {
    const LinesOutcome outcome = runLinesWith(
        {"-l", "--stats", "--missing=quiet", "index:name", in.path()}, jobs, 4096, "/dev/full");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(outcome.err, figures, stats)) << jobs << ": " << outcome.err;
    EXPECT_NE(figures[1], "0") << jobs;
    EXPECT_NE(figures[2], "0 B") << jobs << ": " << figures[1] << " records";
  }
}

TEST(Concurrency, ParallelLinesReadSpecialFilesAsSequentialLinesDo) {
  // A device is read as a stream, not in ranges; so is an empty file, which may still grow.
  const ScratchFile empty("empty.jsonl"), one("one.jsonl");
  std::ofstream(empty.path(), std::ios::binary) << "";
  std::ofstream(one.path(), std::ios::binary) << "{\"name\":\"A\"}\n";
  expectParallelAsSequential({
      {"-l", "index:name", "/dev/null", one.path(), empty.path(), one.path()},
  });
}

// The outputs of `out` for records {"name":"N<i>"}, i from 0: each line is the name's, but the
// last may be cut (a file can be read as a line of it is being written or cut off). Returns how
// many whole lines there are; fails on any other line.
std::size_t wholeNamesIn(const std::string& out) {
  std::size_t lines = 0;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t feed = out.find('\n', at);
    const std::string line = out.substr(at, feed - at);
    at = feed == std::string::npos ? out.size() : feed + 1;
    if (line != "N" + std::to_string(lines)) {
      EXPECT_EQ(at, out.size()) << "line " << lines + 1 << ": " << line;
      break;
    }
    ++lines;
  }
  return lines;
}

TEST(Concurrency, ParallelLinesReadAFileThatChangesWhileItIsRead) {
  constexpr std::size_t kLines = 100000;
  std::string input;
  std::vector<std::size_t> ends;  // of each line, its line feed included
  for (std::size_t i = 0; i < kLines; ++i) {
    input += "{\"name\":\"N" + std::to_string(i) + "\"}\n";
    ends.push_back(input.size());
  }
  const ScratchFile file("changing.jsonl");
  const std::vector<std::string> args = {"-l", "--missing=quiet", "index:name", file.path()};
  // Lines appended as it is read: the lines there when it was opened and perhaps some of the
  // ones after them.
  {
    std::ofstream(file.path(), std::ios::binary) << input;
    std::atomic<bool> done{false};
    std::thread appender([&] {
      std::ofstream more(file.path(), std::ios::binary | std::ios::app);
      for (std::size_t i = kLines; !done.load(); ++i) {
        more << "{\"name\":\"N" << i << "\"}\n" << std::flush;
      }
    });
    const LinesOutcome outcome = runLinesWith(args, 3, 4096);
    done.store(true);
    appender.join();
    EXPECT_GE(wholeNamesIn(outcome.out), kLines);
  }
  // Cut off half way as it is read: a start of the lines, at least those that stay.
  {
    std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << input;
    std::thread cutter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::filesystem::resize_file(file.path(), ends[kLines / 2 - 1]);
    });
    const LinesOutcome outcome = runLinesWith(args, 3, 4096);
    cutter.join();
    const std::size_t lines = wholeNamesIn(outcome.out);
    EXPECT_GE(lines, kLines / 2);
    EXPECT_LE(lines, kLines);
  }
}

}  // namespace
}  // namespace pipette::cli
