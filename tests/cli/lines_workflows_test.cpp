// The lines mode's jobs beyond one pipe per record, end to end: --set writing results into the
// records' own text, --where keeping records, several inputs and gzip, and the usage errors and
// compile errors of those options.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/tool_process.hpp"
#include "tests/common/gzip.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here

using pipette::testing::gzipped;

const std::string kPeople =
    "{\"id\":7, \"email\":\"Ann@X.org\",\"n\":1.0e+2,\"z\":-0.0}\n"
    "{\"email\":\"b@y\",\"h\":\"old\",\"id\":8}\r\n"
    "\n"
    "{}\n";

TEST(Set, SplicesResultsIntoTheRecordsOwnText) {
  expectCases({
      // Other members keep their bytes and order (1.0e+2, -0.0, the space, the CR); a new key
      // goes last, a replaced one keeps its place.
      {{"-l", "--missing=warn", "--set", "h=index:email | strtolower | md5"},
       kPeople,
       {1,
        "{\"id\":7, \"email\":\"Ann@X.org\",\"n\":1.0e+2,\"z\":-0.0,"
        "\"h\":\"d249273c41f89b03bc92f5bf33fa4b96\"}\n"
        "{\"email\":\"b@y\",\"h\":\"2b207c4a466faa775547b34093770215\",\"id\":8}\r\n"
        "{}\n",
        "line 4: --set h: command 1: warning: index not found: email\n"
        "line 4: --set h: command 2: error: strtolower is not a valid command for value of type "
        "nil\n"}},
      // Every --set sees the record as read, and each result is written as JSON.
      {{"-l", "--set", "email=index:email | strtolower | md5", "--set=copy=index:email", "--set",
        "n=index:n | multiply:2", "--set", "all=", "--set", "\"\xff<\\\"\"=static:1"},
       "{\"email\":\"Ann@X.org\",\"n\":1.0e+2}\n",
       ok("{\"email\":\"d249273c41f89b03bc92f5bf33fa4b96\",\"n\":200,\"copy\":\"Ann@X.org\","
          "\"all\":{\"email\":\"Ann@X.org\",\"n\":100},\"\\ufffd\\u003c\\\"\":1}\n")},
      // A key that occurs twice is set once, at its first place.
      {{"-l", "--set", "a=static:x"},
       "{\"a\":1,\"b\":2,\"a\":3}\n{\"\\u0061\":1}\n",
       ok("{\"a\":\"x\",\"b\":2}\n{\"\\u0061\":\"x\"}\n")},
  });
}

TEST(Set, AFailedSetLeavesTheRecordUnchangedOrDropsIt) {
  const std::string input =
      "{\"s\":\"a\",\"f\":1}\n{\"s\":[1],\"f\":1}\nnot json\n{\"s\":\"b\",\"f\":1e308}\n";
  const std::string messages =
      "line 2: --set u: command 2: error: toupper is not a valid command for string\n"
      "line 3: error: json: invalid character 'o' at offset 1\n"
      "line 4: --set inf: error: json: unsupported value: +Inf\n";
  const std::vector<std::string> set = {"-l", "--set", "u=index:s | toupper", "--set",
                                        "inf=index:f | multiply:10"};
  std::vector<std::string> strict = set;
  strict.push_back("--strict-set");
  expectCases({
      // No --set of a failed record is written: the whole record stays as it was.
      {set,
       input,
       {1,
        "{\"s\":\"a\",\"f\":1,\"u\":\"A\",\"inf\":10}\n{\"s\":[1],\"f\":1}\nnot json\n"
        "{\"s\":\"b\",\"f\":1e308}\n",
        messages}},
      {strict, input, {1, "{\"s\":\"a\",\"f\":1,\"u\":\"A\",\"inf\":10}\n", messages}},
  });
}

TEST(Delete, TakesMembersOutKeepingTheRestsBytes) {
  expectCases({
      {{"-l", "--delete", "email", "--delete", "z"},
       kPeople,
       ok("{\"id\":7,\"n\":1.0e+2}\n{\"h\":\"old\",\"id\":8}\r\n{}\n")},
      // With --set and --where; a key holding '.' in double quotes, as a path part.
      {{"-l", "--where", "index:id | eq:8", "--delete", "\"a.b\"", "--set", "h=index:email"},
       "{\"id\":7}\n{\"a.b\":1, \"id\":8,\"email\":\"b@y\"}\n",
       ok("{\"id\":8,\"email\":\"b@y\",\"h\":\"b@y\"}\n")},
      // A line that is no object is written unchanged, with its error.
      {{"-l", "--delete", "a"},
       "{\"a\":1}\n[1]\n",
       {1, "{}\n[1]\n", "line 2: error: json: top-level value is not an object at offset 0\n"}},
      {{"-l", "--delete", ""},
       "",
       {2, "",
        "pipette: option \"--delete\": \"\" is no path: empty path at byte 1\n" +
            std::string(kHint)}},
      {{"-l", "--delete", "a", "--set", "a=static:1"},
       "",
       {2, "", "pipette: --delete \"a\" is set by --set too\n" + std::string(kHint)}},
      {{"-l", "--delete", "a", "-e", "index:b"},
       "",
       {2, "",
        "pipette: --delete cannot be combined with a PIPE: with --delete the record is written\n" +
            std::string(kHint)}},
      {{"--delete", "a"}, "", {2, "", "pipette: --delete needs --lines\n" + std::string(kHint)}},
  });
  std::string many;
  for (int i = 0; i < 20000; ++i) {
    many += "{\"i\":" + std::to_string(i) + ", \"drop\":[1,2], \"pad\":\"" + std::string(20, 'p') +
            "\"}\n";
  }
  const Outcome one = run({"-l", "-j1", "--delete", "drop"}, many);
  EXPECT_EQ(one.out.substr(0, 43), "{\"i\":0, \"pad\":\"pppppppppppppppppppp\"}\n{\"i\":");
  EXPECT_EQ(run({"-l", "-j4", "--delete", "drop"}, many), one);
}

TEST(Where, KeepsTheRecordsWhosePipesAllYieldTrue) {
  const std::string input =
      "{\"ok\":true,\"n\":1}\n{\"ok\":false,\"n\":2}\n{\"ok\":\"true\",\"n\":3}\n"
      "{\"ok\":1,\"n\":4}\n{\"ok\":null,\"n\":5}\n{\"ok\":[true],\"n\":6}\n{\"n\":7}\n"
      "[true]\n{\"ok\":true, \"n\":\"x\"}\n";
  expectCases({
      // Only the boolean true keeps a record; the records kept are written as their bytes. A
      // result of another kind is said, as a warning.
      {{"-l", "--missing=warn", "--where", "index:ok"},
       input,
       {1, "{\"ok\":true,\"n\":1}\n{\"ok\":true, \"n\":\"x\"}\n",
        "line 3: --where: warning: the result is of kind string, not bool: the record is dropped\n"
        "line 4: --where: warning: the result is of kind int64, not bool: the record is dropped\n"
        "line 5: --where: warning: the result is of kind nil, not bool: the record is dropped\n"
        "line 6: --where: warning: the result is of kind list, not bool: the record is dropped\n"
        "line 7: --where: command 1: warning: index not found: ok\n"
        "line 7: --where: warning: the result is of kind nil, not bool: the record is dropped\n"
        "line 8: error: json: top-level value is not an object at offset 0\n"}},
      // Each --where must hold; the first that does not ends the record's tests. A failed one
      // drops the record and reports its error.
      {{"-l", "--missing=warn", "--where", "index:ok", "--where", "index:n | add:1 | eq:2"},
       input,
       {1, "{\"ok\":true,\"n\":1}\n",
        "line 3: --where 1: warning: the result is of kind string, not bool: the record is "
        "dropped\n"
        "line 4: --where 1: warning: the result is of kind int64, not bool: the record is dropped\n"
        "line 5: --where 1: warning: the result is of kind nil, not bool: the record is dropped\n"
        "line 6: --where 1: warning: the result is of kind list, not bool: the record is dropped\n"
        "line 7: --where 1: command 1: warning: index not found: ok\n"
        "line 7: --where 1: warning: the result is of kind nil, not bool: the record is dropped\n"

        "line 8: error: json: top-level value is not an object at offset 0\n"
        "line 9: --where 2: command 2: error: add is not a valid command for value of type string "
        "(x)\n"}},
      // PIPE (given with -e) and --set apply to the records kept.
      {{"-l", "--missing=warn", "--where", "index:ok", "-e", "index:n"},
       input,
       {1, "1\nx\n",
        "line 3: --where: warning: the result is of kind string, not bool: the record is dropped\n"
        "line 4: --where: warning: the result is of kind int64, not bool: the record is dropped\n"
        "line 5: --where: warning: the result is of kind nil, not bool: the record is dropped\n"
        "line 6: --where: warning: the result is of kind list, not bool: the record is dropped\n"
        "line 7: --where: command 1: warning: index not found: ok\n"
        "line 7: --where: warning: the result is of kind nil, not bool: the record is dropped\n"

        "line 8: error: json: top-level value is not an object at offset 0\n"}},
      // Counted like a failed lookup by default, in the order first seen.
      {{"-l", "--where", "index:ok"},
       input,
       {1, "{\"ok\":true,\"n\":1}\n{\"ok\":true, \"n\":\"x\"}\n",
        "line 8: error: json: top-level value is not an object at offset 0\n"
        "pipette: --where: warning: the result is of kind string, not bool: the record is dropped "
        "(1 record, the first line 3)\n"
        "pipette: --where: warning: the result is of kind int64, not bool: the record is dropped "
        "(1 record, the first line 4)\n"
        "pipette: --where: warning: the result is of kind nil, not bool: the record is dropped "
        "(2 records, the first line 5)\n"
        "pipette: --where: warning: the result is of kind list, not bool: the record is dropped "
        "(1 record, the first line 6)\n"
        "pipette: --where: command 1: warning: index not found: ok (1 record, the first line "
        "7)\n"}},
      {{"-l", "--where", "index:n | eq:2", "--set", "n=static:two"},
       "{\"n\":1}\n{\"n\":2}\n",
       ok("{\"n\":\"two\"}\n")},
  });
}

TEST(Inputs, FilesAreReadInOrderAndNamedInMessages) {
  const TempFile a("a.jsonl", "{\"s\":\"a1\"}\n{}\n");
  const TempFile b("b.jsonl.gz", gzipped("{\"s\":\"b1\"}\n\n{\"s\":7}\n"));
  const std::string missing = a.path() + ".missing";
  const Outcome o =
      run({"-l", "--missing=warn", "index:s | toupper", a.path(), missing, "-", b.path()},
          "{\"s\":\"in\"}\n{\"t\":1}\n");
  EXPECT_EQ(
      o, (Outcome{
             2, "A1\n<nil>\nIN\n<nil>\nB1\n<nil>\n",
             a.path() + ":2: command 1: warning: index not found: s\n" + a.path() +
                 ":2: command 2: error: toupper is not a valid command for value of type nil\n"
                 "pipette: cannot open " +
                 missing +
                 ": No such file or directory\n"
                 "standard input:2: command 1: warning: index not found: s\n"
                 "standard input:2: command 2: error: toupper is not a valid command for value of "
                 "type nil\n" +
                 b.path() +
                 ":3: command 2: error: toupper is not a valid command for value of type integer "
                 "(7)\n"}));
}

TEST(Inputs, GzipIsReadByItsNameOrItsFirstBytes) {
  const std::string records = "{\"s\":\"one\"}\n{\"s\":\"two\"}\n";
  const std::string big = [] {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "{\"s\":\"r" + std::to_string(i) + "\"}\n";
    return text;
  }();
  const TempFile named("records.gz", gzipped(records));
  const TempFile unnamed("records.bin", gzipped(records));
  const TempFile members("members.jsonl.gz",
                         gzipped("{\"s\":\"one\"}\n") + gzipped("{\"s\":\"two\"}\n"));
  const TempFile large("large.jsonl.gz", gzipped(big));
  std::string cut = gzipped(big);
  cut.resize(cut.size() / 2);
  const TempFile truncated("truncated.jsonl.gz", cut);
  const TempFile plain("plain.jsonl.gz", records);
  const TempFile empty("empty.jsonl.gz", "");
  EXPECT_EQ(run({"-l", "index:s", named.path()}), ok("one\ntwo\n"));
  EXPECT_EQ(run({"-l", "index:s", unnamed.path()}), ok("one\ntwo\n"));
  EXPECT_EQ(run({"-l", "index:s"}, gzipped(records)), ok("one\ntwo\n"));  // standard input
  EXPECT_EQ(run({"-l", "-d", named.path(), "index:s"}), ok("one\ntwo\n"));
  EXPECT_EQ(run({"-l", "index:s", members.path()}), ok("one\ntwo\n"));
  EXPECT_EQ(run({"-l", "index:s", empty.path()}), ok(""));
  const Outcome whole = run({"-l", "index:s", large.path()});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out.size(), big.size() - 200000 * 8);
  // A damaged input gives the records before the fault, then the fault, and the run goes on.
  const Outcome half = run({"-l", "index:s", truncated.path(), named.path()});
  EXPECT_EQ(half.status, 2);
  EXPECT_TRUE(half.out.starts_with("r0\nr1\n")) << half.out.substr(0, 100);
  EXPECT_TRUE(half.out.ends_with("one\ntwo\n"));
  EXPECT_EQ(half.err,
            "pipette: cannot read " + truncated.path() + ": gzip: unexpected end of data\n");
  EXPECT_EQ(run({"-l", "index:s", plain.path()}),
            (Outcome{2, "",
                     "pipette: cannot read " + plain.path() + ": gzip: incorrect header check\n"}));
}

// A UTF-8 byte order mark at the start of a file or of standard input is no part of its text:
// records and datasets read as the text after it. Anywhere else it is a JSON fault as before.
TEST(Inputs, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string bom = "\xef\xbb\xbf";
  const TempFile records("bom.jsonl", bom + "{\"s\":\"one\"}\n{\"s\":\"two\"}\n");
  const TempFile dataset("bom.json", bom + "{\"s\":\"one\"}");
  const TempFile gzip("data.json.gz", gzipped("{\"s\":\"zipped\"}"));
  const TempFile bomGzip("bom.jsonl.gz", gzipped(bom + "{\"s\":\"z\"}\n"));
  expectCases({
      // Decompressed text is read as a file is: a mark at its start is skipped, and only there
      // (a member after the first may begin inside a text).
      {{"-l", "index:s", bomGzip.path(), bomGzip.path()}, "", ok("z\nz\n")},
      {{"-d", bomGzip.path(), "index:s"}, "", ok("z\n")},
      {{"-l", "index:s"}, gzipped(bom + "{\"s\":\"in\"}\n"), ok("in\n")},
      {{"-l", "index:s"},
       gzipped("{\"s\":1}\n") + gzipped(bom + "{}\n"),
       {1, "1\n<nil>\n", "line 2: error: json: invalid character '\\xef\\xbb\\xbf' at offset 0\n"}},
      {{"-l", "index:s"},
       gzipped("\xef\xbb{}\n"),
       {1, "<nil>\n", "line 1: error: json: invalid character '\\xef' at offset 0\n"}},
      {{"-l", "index:s", records.path()}, "", ok("one\ntwo\n")},
      {{"-l", "-j4", "index:s", records.path(), records.path()}, "", ok("one\ntwo\none\ntwo\n")},
      {{"-l", "index:s"}, bom + "{\"s\":\"in\"}\n", ok("in\n")},
      {{"-l", "-d", records.path(), "index:s"}, "", ok("one\ntwo\n")},
      {{"-d", dataset.path(), "index:s"}, "", ok("one\n")},
      {{"-d", "-", "index:s"}, bom + "{\"s\":\"in\"}", ok("in\n")},
      // The one-shot dataset is read as the records are: gzip decompressed.
      {{"-d", gzip.path(), "index:s"}, "", ok("zipped\n")},
      {{"-d", "-", "index:s"}, gzipped("{\"s\":\"piped\"}"), ok("piped\n")},
      // A mark that is not at the start, or only a part of one, is a fault of its record.
      {{"-l", "index:s"},
       "{\"s\":1}\n" + bom + "{}\n",
       {1, "1\n<nil>\n", "line 2: error: json: invalid character '\\xef\\xbb\\xbf' at offset 0\n"}},
      {{"-l", "index:s"},
       "\xef\xbb{}\n",
       {1, "<nil>\n", "line 1: error: json: invalid character '\\xef' at offset 0\n"}},
  });
}

TEST(Inputs, OtherCompressionsAndDirectoriesAreReportedNotRead) {
  const TempFile zstd("a.zst", std::string("\x28\xb5\x2f\xfd\x00\x00", 6));
  const TempFile xz("a.xz", std::string("\xfd"
                                        "7zXZ\0\x01",
                                        7));
  const TempFile bzip2("a.bz2", "BZh91AY&SY");
  const std::string dir = ::testing::TempDir();
  EXPECT_EQ(
      run({"-l", "index:s", zstd.path(), xz.path(), bzip2.path(), dir}),
      (Outcome{2, "",
               "pipette: cannot read " + zstd.path() +
                   ": compressed with zstd, which pipette does not read; decompress it first\n"
                   "pipette: cannot read " +
                   xz.path() +
                   ": compressed with xz, which pipette does not read; decompress it first\n"
                   "pipette: cannot read " +
                   bzip2.path() +
                   ": compressed with bzip2, which pipette does not read; decompress it first\n"
                   "pipette: cannot read " +
                   dir + ": Is a directory\n"}));
  // Text that only begins like a magic is read as text.
  EXPECT_EQ(run({"-l", "index:s"}, "BZ\n{\"s\":1}\n"),
            (Outcome{1, "<nil>\n1\n", "line 1: error: json: invalid character 'B' at offset 0\n"}));
}

// Another compression is known by its whole signature: a text that only begins like one is text.
TEST(Inputs, OnlyAWholeSignatureMarksAnotherCompression) {
  const auto refused = [](std::string_view format) {
    return Outcome{2, "",
                   "pipette: cannot read standard input: compressed with " + std::string(format) +
                       ", which pipette does not read; decompress it first\n"};
  };
  const auto text = [](char first) {
    return Outcome{
        1, "<nil>\n1\n",
        std::string("line 1: error: json: invalid character '") + first + "' at offset 0\n"};
  };
  const std::vector<LinesCase> cases = {
      {{"-l", "index:s"}, "BZh9\n{\"s\":1}\n", text('B')},
      {{"-l", "index:s"}, "BZh91AY&S\n{\"s\":1}\n", text('B')},
      {{"-l", "index:s"}, std::string("PK\x03\x04\n{\"s\":1}\n"), text('P')},
      {{"-l", "index:s"}, std::string("PK\x03\x04\x14\0\0\0\x08\n{\"s\":1}\n", 17), text('P')},
      {{"-l", "index:s"},
       "BZh",
       {1, "<nil>\n", "line 1: error: json: invalid character 'B' at offset 0\n"}},
      {{"-l", "index:s"}, "BZh91AY&SY", refused("bzip2")},
      {{"-l", "index:s"}, "BZh1\x17\x72\x45\x38\x50\x90\0\0\0\0", refused("bzip2")},
      {{"-l", "index:s"}, std::string("PK\x03\x04\x14\0\0\0\x08\0rest", 14), refused("zip")},
      {{"-l", "index:s"}, std::string("PK\x03\x04\x0a\0\x08\x08\0\0rest", 14), refused("zip")},
      {{"-l", "index:s"}, "\x04\x22\x4d\x18\x64\x40\xa7", refused("lz4")},
  };
  expectCases(cases);
}

// Zero bytes after the last gzip member are padding, not data; anything after them is a fault.
TEST(Inputs, ZeroPaddingAfterTheLastGzipMemberIsNoData) {
  const std::string records = gzipped("{\"s\":\"one\"}\n") + gzipped("{\"s\":\"two\"}\n");
  for (const std::size_t zeros : {std::size_t{1}, std::size_t{512}, std::size_t{300000}}) {
    SCOPED_TRACE(::testing::Message() << zeros << " zero bytes");
    const std::string padded = records + std::string(zeros, '\0');
    const TempFile named("padded.jsonl.gz", padded);
    EXPECT_EQ(run({"-l", "index:s", named.path()}), ok("one\ntwo\n"));
    EXPECT_EQ(run({"-l", "index:s"}, padded), ok("one\ntwo\n"));
    EXPECT_EQ(
        run({"-l", "index:s"}, padded + "x"),
        (Outcome{2, "one\ntwo\n",
                 "pipette: cannot read standard input: gzip: data after the zero padding\n"}));
  }
  // Zero bytes where no member came first are not gzip.
  const TempFile zeros("zeros.jsonl.gz", std::string(512, '\0'));
  EXPECT_EQ(run({"-l", "index:s", zeros.path()}),
            (Outcome{2, "",
                     "pipette: cannot read " + zeros.path() + ": gzip: incorrect header check\n"}));
}

// An input that standard output or standard error appends to would be read back as it is
// written, growing without end: it is refused, and the run goes on with the next.
TEST(Inputs, AFileThatIsAnOutputTooIsNotRead) {
  std::string records;
  for (int i = 0; i < 200000; ++i) records += "{\"s\":\"r\"}\n";  // more than a buffer of output
  const std::string kept = "{\"s\":\"r\"}\n";
  const TempFile other("other.jsonl", kept);
  const TempFile elsewhere("elsewhere", "");
  const auto read = [](const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
  };
  for (const std::string jobs : {"-j1", "-j4"}) {
    for (const bool toError : {false, true}) {
      const TempFile self("self.jsonl", records);
      // --where keeps every record, and index:x warns about each: either output would grow the
      // file as fast as it is read. Bounded in size and time, so that the fault shows as a
      // failure rather than a file that fills the disk.
      const std::string command = "ulimit -f 20000; timeout 60 " + std::string(PIPETTE_BINARY) +
                                  " -l --missing=warn " + jobs +
                                  " --where 'index:s | eq:r' --where 'index:x | isnull' " +
                                  self.path() + " " + other.path() + (toError ? " 2>> " : " >> ") +
                                  self.path() + (toError ? " > " : " 2> ") + elsewhere.path();
      const int status = std::system(command.c_str());
      SCOPED_TRACE(command);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
      const std::string refused = "pipette: cannot read " + self.path() + ": it is standard " +
                                  (toError ? "error" : "output") + " too\n";
      const std::string warning = other.path() +
                                  ":1: --where 2: command 1: warning: index not "
                                  "found: x\n";
      // Compared whole only when of the right size: a diff of megabytes would take the memory.
      const std::string written = read(self.path());
      const std::string expected = records + (toError ? refused + warning : kept);
      ASSERT_EQ(written.size(), expected.size());
      EXPECT_TRUE(written == expected) << written.substr(records.size());
      EXPECT_EQ(read(elsewhere.path()), toError ? kept : refused + warning);
    }
  }
}

TEST(Options, UsageErrorsOfTheLinesJobs) {
  const auto usage = [](std::string message) {
    return Outcome{2, "", "pipette: " + message + "\n" + std::string(kHint)};
  };
  expectCases({
      {{"--set", "a=static:1"}, "", usage("--set needs --lines")},
      {{"--where", "isnull", "static:1"}, "", usage("--where needs --lines")},
      {{"static:1", "file.jsonl"}, "", usage("unexpected operand \"file.jsonl\"")},
      {{"-l", "--set", "a"}, "", usage("option \"--set\" needs PATH=PIPE, not \"a\"")},
      {{"-l", "--set"}, "", usage("option \"--set\" needs PATH=PIPE")},
      {{"-l", "--where"}, "", usage("option \"--where\" needs a PIPE")},
      {{"-l", "-e"}, "", usage("option \"-e\" needs a PIPE")},
      {{"-l", "-e", "x", "--pipe=y"},
       "",
       usage("option \"--pipe\" given twice: several pipes are the columns of --tsv or --csv")},
      {{"-l", "--set", "a=x", "--set", "a=y"}, "", usage("--set \"a\" given twice")},
      {{"-l", "--set", "\xff=static:1", "--set", "\xfe=static:2"},
       "",
       usage("--set \"\\xfe\" names the same member as --set \"\\xff\"")},
      {{"-l", "--set", "a=x", "-e", "y"},
       "",
       usage("--set cannot be combined with a PIPE: with --set the record is written")},
      {{"-l", "--json", "--where", "isnull"},
       "",
       usage("--json needs a PIPE: without one the record is written as JSON")},
      {{"-l", "--strict-set", "x"}, "", usage("--strict-set needs --set")},
      {{"-l", "-d", "a", "x", "b"}, "", usage("--dataset cannot be combined with FILE operands")},
      {{"-l"}, "", usage("missing PIPE")},
  });
}

TEST(Compiling, EveryPipeIsCompiledAndShownAfterItsOption) {
  expectCases({
      {{"-l", "--where", "index:ok | eq", "--set", "h=index:email | md55", "x.jsonl"},
       "",
       {3, "",
        "error: missing argument VALUE for 'eq' (eq VALUE [IF_EQUAL] [IF_DIFFERENT])\n"
        "  --where index:ok | eq\n"
        "                     ^~\n"
        "error: unknown command 'md55'; did you mean 'md5'?\n"
        "  --set h=index:email | md55\n"
        "                        ^~~~\n"
        "                        md5\n"}},
      {{"-l", "--check", "--set", "h=index:x | strtolowr"},
       "",
       {3, "",
        "error: unknown command 'strtolowr'; did you mean 'strtolower'?\n"
        "  --set h=index:x | strtolowr\n"
        "                    ^~~~~~~~~\n"
        "                    strtolower\n"}},
      // A KEY's line feed is escaped on the pipe's line; it does not start a line of its own.
      {{"-l", "--check", "--set", "\"a\nb\"=md55"},
       "",
       {3, "",
        "error: unknown command 'md55'; did you mean 'md5'?\n"
        "  --set \"a\\nb\"=md55\n"
        "               ^~~~\n"
        "               md5\n"}},
      {{"-l", "--check", "--where", "isnull", "-e", "index:a"}, "", ok("")},
      // A --where that ends in a lookup or a static is compared by nothing: --check says so,
      // under that command, and what compiles still exits 0.
      {{"-l", "--check", "--where", "index:level", "--where", "index:a | static:true", "--where",
        "index:a | eq:b", "--where", "index:a | isnull"},
       "",
       ok("",
          "warning: a lookup compared by nothing: --where keeps a record only when its pipe "
          "yields the boolean true; compare it ('| eq:VALUE')\n"
          "  --where index:level\n"
          "          ^~~~~~~~~~~\n"
          "warning: static gives a string, never the boolean true: --where keeps no record\n"
          "  --where index:a | static:true\n"
          "                    ^~~~~~~~~~~\n")},
      // With --lenient nothing is compiled.
      {{"-l", "--lenient", "--set", "h=static:Bob | strtolowr"}, "{}\n", ok("{\"h\":\"Bob\"}\n")},
  });
}

}  // namespace
