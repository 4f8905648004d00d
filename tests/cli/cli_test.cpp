// The pipette tool end to end: each test runs the built program and checks its standard output,
// standard error and exit status whole.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/vocabulary.hpp"

#ifndef PIPETTE_BINARY
#error "PIPETTE_BINARY must name the pipette program"
#endif

namespace {

constexpr std::string_view kDigest = "4af495c96410505856078f6548d8aed7";  // md5 of bATEST
constexpr std::string_view kHint = "Try 'pipette --help' for more information.\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "status " << o.status << ", stdout \"" << o.out << "\", stderr \"" << o.err << "\"";
  }
};

// Where the program's standard output goes.
enum class Stdout { kPipe, kClosedPipe, kDevFull };

// A running pipette, its standard input and outputs on pipes.
class Process {
 public:
  explicit Process(const std::vector<std::string>& args, Stdout where = Stdout::kPipe) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      if (where == Stdout::kDevFull) {
        ::dup2(::open("/dev/full", O_WRONLY), 1);
      } else {
        ::dup2(out[1], 1);
      }
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      std::vector<char*> argv{const_cast<char*>(PIPETTE_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(PIPETTE_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (where == Stdout::kClosedPipe) {
      ::close(out_);
      out_ = -1;
    }
  }

  // Writes `data` to standard input; the reads keep the pipes from filling up.
  void write(std::string_view data) {
    while (!data.empty()) {
      pollfd fds[] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (::poll(fds, 3, 10000) <= 0) return;
      if (fds[0].revents & (POLLERR | POLLHUP)) return;
      if (fds[0].revents & POLLOUT) {
        const ssize_t n = ::write(in_, data.data(), std::min<std::size_t>(data.size(), 65536));
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
      }
      if (fds[1].revents) readSome(out_, outcome_.out);
      if (fds[2].revents) readSome(err_, outcome_.err);
    }
  }

  // Reads standard output until it holds `count` line feeds, or 10 seconds have passed.
  std::string readLines(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::count(outcome_.out.begin(), outcome_.out.end(), '\n') < count &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fds[] = {{out_, POLLIN, 0}};
      if (::poll(fds, 1, 100) > 0 && !readSome(out_, outcome_.out)) break;
    }
    return outcome_.out;
  }

  // Closes standard input, reads both outputs to their end and waits for the exit.
  Outcome finish() {
    ::close(in_);
    while (out_ >= 0 || err_ >= 0) {
      pollfd fds[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (::poll(fds, 2, 30000) <= 0) break;
      if (fds[0].revents && !readSome(out_, outcome_.out)) closeFd(out_);
      if (fds[1].revents && !readSome(err_, outcome_.err)) closeFd(err_);
    }
    closeFd(out_);
    closeFd(err_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    outcome_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome_;
  }

 private:
  static bool readSome(int fd, std::string& to) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    to.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  Outcome outcome_;
};

Outcome run(const std::vector<std::string>& args, std::string_view input = {},
            Stdout where = Stdout::kPipe) {
  Process p(args, where);
  p.write(input);
  return p.finish();
}

Outcome ok(std::string out, std::string err = "") {
  return {0, std::move(out), std::move(err)};
}

// A file in the test's temporary directory.
std::string writeFile(const std::string& name, std::string_view content) {
  const auto path = std::filesystem::path(::testing::TempDir()) / name;
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

struct Case {
  std::vector<std::string> args;
  Outcome expected;
  std::string_view input = {};
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << "'" << a << "' ";
}

class OneEvaluation : public ::testing::TestWithParam<Case> {};

TEST_P(OneEvaluation, WritesResultMessagesAndStatus) {
  EXPECT_EQ(run(GetParam().args, GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OneEvaluation,
    ::testing::Values(
        Case{{"static:AtEst | strtolower | strtoupper | prefix:b | md5"},
             ok(std::string(kDigest) + "\n")},
        Case{{"-k", "static:AtEst | strtolower | strtoupper | prefix:b"}, ok("string\tbATEST\n")},
        Case{{"--kind", "static:42"}, ok("int64\t42\n")},
        Case{{"-k", "static:4.5"}, ok("float64\t4.5\n")},
        Case{{""}, ok("map[]\n")},  // no commands: the empty dataset
        Case{{"--json", R"(static:"a<b")"}, ok("\"a\\u003cb\"\n")},
        Case{{"--json", "-k", ""}, ok("anymap\t{}\n")},
        // A pipe that starts with `-` after `--`: the map handler rejects the word.
        Case{{"--", "-"}, {1, "", "error: - is not a valid command for value of type map\n"}}));

INSTANTIATE_TEST_SUITE_P(
    Messages, OneEvaluation,
    ::testing::Values(
        // A failed lookup is a warning; the evaluation goes on with nil.
        Case{{"-k", "index:x"}, ok("nil\t<nil>\n", "warning: index not found: x\n")},
        Case{{"index:x | isnull"}, ok("true\n", "warning: index not found: x\n")},
        // Warnings come first, then the error; nothing goes to standard output.
        Case{{"index:a | index:b"},
             {1, "", "warning: index not found: a\nerror: invalid index command\n"}},
        // A value without a JSON form.
        Case{{"--json", "static:1e308 | multiply:10"},
             {1, "", "error: json: unsupported value: +Inf\n"}},
        // Bytes that could break a message line or are not UTF-8 are written as escapes.
        Case{{"index:\"a\xff\nb\xc3\xa9\""},
             ok("<nil>\n", "warning: index not found: a\\xff\\nb\xc3\xa9\n")}));

INSTANTIATE_TEST_SUITE_P(
    UsageErrors, OneEvaluation,
    ::testing::Values(
        Case{{}, {2, "", "pipette: missing PIPE\n" + std::string(kHint)}},
        Case{{"-k"}, {2, "", "pipette: missing PIPE\n" + std::string(kHint)}},
        Case{{"--bogus", "x"},
             {2, "", "pipette: unknown option \"--bogus\"\n" + std::string(kHint)}},
        Case{{"-kx", "x"}, {2, "", "pipette: unknown option \"-x\"\n" + std::string(kHint)}},
        Case{{"a", "b"}, {2, "", "pipette: unexpected operand \"b\"\n" + std::string(kHint)}},
        Case{{"x", "-d"}, {2, "", "pipette: option \"-d\" needs a FILE\n" + std::string(kHint)}},
        Case{{"--dataset=", "x"},
             {2, "", "pipette: option \"--dataset\" needs a FILE\n" + std::string(kHint)}},
        Case{{"--json=yes", "x"},
             {2, "", "pipette: option \"--json\" takes no value\n" + std::string(kHint)}},
        Case{{"--commands", "x"},
             {2, "", "pipette: --commands takes no PIPE\n" + std::string(kHint)}},
        Case{{"--version", "--bogus"}, ok("pipette 0.1.0\n")}));

TEST(Help, ShowsUsageAndExamples) {
  for (const char* option : {"-h", "--help"}) {
    const Outcome o = run({option});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out.starts_with("Usage: pipette [OPTIONS] [--] PIPE\n")) << o.out;
    EXPECT_NE(o.out.find("Examples:"), std::string::npos);
  }
}

class Dataset : public ::testing::Test {
 protected:
  const std::string file = writeFile("dataset.json", R"({"a":{"b":[1,2.5,"x",null,true]},"n":7})");
};

TEST_F(Dataset, IsTheJsonObjectOfTheFile) {
  EXPECT_EQ(run({"-k", "-d", file, "index:n"}), ok("int64\t7\n"));
  EXPECT_EQ(run({"--dataset=" + file, "index:a"}), ok("map[b:[1 2.5 x <nil> true]]\n"));
  EXPECT_EQ(run({"-kd" + file, "--json", ""}),
            ok("anymap\t{\"a\":{\"b\":[1,2.5,\"x\",null,true]},\"n\":7}\n"));
  EXPECT_EQ(run({"-d", "-", "index:s"}, R"({"s":"AtEst"})"), ok("AtEst\n"));
}

TEST_F(Dataset, FaultsNameTheFile) {
  const std::string bad = writeFile("bad.json", R"({"a": x})");
  const std::string list = writeFile("list.json", "[1]");
  const std::string dir = ::testing::TempDir();
  EXPECT_EQ(run({"-d", bad, "x"}),
            (Outcome{2, "", "pipette: " + bad + ": json: invalid character 'x' at offset 6\n"}));
  EXPECT_EQ(
      run({"-d", list, "x"}),
      (Outcome{2, "",
               "pipette: " + list + ": json: top-level value is not an object at offset 0\n"}));
  EXPECT_EQ(
      run({"-d", "-", "x"}, "{\"a\":"),
      (Outcome{2, "", "pipette: standard input: json: unexpected end of input at offset 5\n"}));
  EXPECT_EQ(
      run({"-d", file + ".missing", "x"}),
      (Outcome{2, "", "pipette: cannot open " + file + ".missing: No such file or directory\n"}));
  EXPECT_EQ(run({"-d", dir, "x"}),
            (Outcome{2, "", "pipette: cannot read " + dir + ": Is a directory\n"}));
}

TEST(Lines, OneOutputLinePerRecordAlignedAroundFailures) {
  // Line 2 is blank (skipped), 4 is no JSON, 5 no object, 6 fails to evaluate, 7 holds a NUL
  // byte, 8 is a warning, and the last line has no line feed.
  const std::string input = std::string(
                                "{\"name\":\"AtEst\"}\n"
                                "\n"
                                "{\"name\":\"bATEST\"}\r\n"
                                "not json\n"
                                "[1]\n"
                                "{\"name\":[1]}\n"
                                "{\"name\":\"a") +
                            '\0' + "\"}\n{}\n \t\n{\"name\":\"B\"}";
  EXPECT_EQ(run({"--lines", "index:name | md5"}, input),
            (Outcome{1,
                     "7a95cf8adce61e857f4dffa4178ab483\n" + std::string(kDigest) +
                         "\n<nil>\n<nil>\n<nil>\n<nil>\n<nil>\n9d5ed678fe57bcca610140957afab571\n",
                     "line 4: json: invalid character 'o' at offset 1\n"
                     "line 5: json: top-level value is not an object at offset 0\n"
                     "line 6: md5 is not a valid command for string\n"
                     "line 7: json: invalid character '\\x00' in string literal at offset 10\n"
                     "line 8: warning: index not found: name\n"
                     "line 8: md5 is not a valid command for value of type nil\n"}));
}

TEST(Lines, FormsAndFileInput) {
  const std::string file = writeFile("records.jsonl", "{\"n\":7}\n{\"n\":\"x\"}\n{}\n");
  EXPECT_EQ(run({"-lk", "-d", file, "index:n"}),
            ok("int64\t7\nstring\tx\nnil\t<nil>\n", "line 3: warning: index not found: n\n"));
  // With --json a failed record writes null, so that every line stays JSON.
  EXPECT_EQ(run({"-l", "--json", "index:n | tojson | index:x"}, "{\"n\":1}\n{\"n\":\"x\"}\n"),
            (Outcome{1, "null\nnull\n",
                     "line 1: invalid index command\nline 2: invalid index command\n"}));
  EXPECT_EQ(
      run({"-l", "-d", file + ".missing", "x"}),
      (Outcome{2, "", "pipette: cannot open " + file + ".missing: No such file or directory\n"}));
  EXPECT_EQ(run({"-l", "x"}, ""), ok(""));
}

TEST(Lines, LongLinesAndManyRecords) {
  // A 3 MB record, longer than the reader's block, between two short ones.
  const std::string big(3 << 20, 'y');
  const Outcome o = run({"-l", "index:s | md5"},
                        "{\"s\":\"bATEST\"}\n{\"s\":\"" + big + "\"}\n{\"s\":\"bATEST\"}\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 3);
  EXPECT_TRUE(o.out.starts_with(kDigest) && o.out.ends_with(std::string(kDigest) + "\n"));

  // Many records, more output than one buffer holds: every line in order.
  std::string input;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string text = std::to_string(i) + std::string(100, '.');
    input += "{\"s\":\"" + text + "\"}\n";
    expected += text + "\n";
  }
  EXPECT_EQ(run({"-l", "index:s"}, input), ok(expected));
}

TEST(Lines, FlushesWhenTheInputWouldWait) {
  // The second record is written only after the first one's result has arrived.
  Process p({"-l", "index:s"});
  p.write("{\"s\":\"first\"}\n");
  EXPECT_EQ(p.readLines(1), "first\n");
  p.write("{\"s\":\"second\"}\n");
  EXPECT_EQ(p.finish(), ok("first\nsecond\n"));
}

TEST(Output, ClosedPipeEndsQuietlyOtherWriteFailuresDoNot) {
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "{\"s\":\"AtEst\"}\n";
  EXPECT_EQ(run({"-l", "index:s"}, input, Stdout::kClosedPipe), ok(""));
  EXPECT_EQ(run({"static:a"}, "", Stdout::kClosedPipe), ok(""));
  EXPECT_EQ(
      run({"static:a"}, "", Stdout::kDevFull),
      (Outcome{2, "", "pipette: cannot write to standard output: No space left on device\n"}));
  EXPECT_EQ(
      run({"-l", "index:s"}, input, Stdout::kDevFull),
      (Outcome{2, "", "pipette: cannot write to standard output: No space left on device\n"}));
}

// A message about a value of 300 MB shows its first kilobyte and its length: a short line, not
// one four times the value's size.
TEST(LongValues, MessagesShowTheirStartAndLength) {
  const Outcome o = run({"static:\"\x01\" | strrepeat:300000000 | tointeger"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_LT(o.err.size(), 5000U);
  std::string start;
  for (int i = 0; i < 1024; ++i) start += "\\x01";
  EXPECT_EQ(o.err,
            "error: parsing integer \"" + start + "\"... (300000000 bytes): invalid syntax\n");
}

TEST(Commands, ListsEveryWordWithTheKindsThatServeIt) {
  const Outcome o = run({"--commands"});
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.err, "");
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = o.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(o.out.substr(start, end - start));
  }
  for (const pipette::data::CommandGroup& group : pipette::data::commandGroups()) {
    const std::string key = std::to_string(group.key);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
      const std::size_t first = r.find_first_not_of(' ');
      return r.compare(first, key.size() + 1, key + " ") == 0;
    });
    ASSERT_NE(row, rows.end()) << "no row for key " << key;
    EXPECT_NE(row->find(" " + std::string(group.name) + " "), std::string::npos) << *row;
    for (const std::string_view word : group.words) {
      EXPECT_NE(row->find(" " + std::string(word) + " "), std::string::npos)
          << word << " missing in: " << *row;
    }
    EXPECT_TRUE(row->ends_with("  " + std::string(group.servedBy))) << *row;
  }
}

}  // namespace
