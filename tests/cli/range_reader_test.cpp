// The lines of a file read in ranges of its bytes: taken together, the ranges give the lines the
// line reader gives, wherever their boundaries fall.
#include "cli/input/range_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/input/byte_source.hpp"
#include "cli/input/line_reader.hpp"

namespace pipette::cli {
namespace {

// A file of the running test's own, holding `bytes`, open for reading; removed with the object.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = (std::filesystem::path(::testing::TempDir()) /
             (std::string(test->test_suite_name()) + "." + test->name() + "." +
              std::to_string(::getpid()) + ".jsonl"))
                .string();
    write(bytes);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() {
    ::close(fd_);
    std::remove(path_.c_str());
  }

  void write(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  [[nodiscard]] int fd() const noexcept { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

std::string shown(const Line& line) {
  switch (line.dropped) {
    case Dropped::kTooLong:
      return "<too long>";
    case Dropped::kOutOfMemory:
      return "<out of memory>";
    case Dropped::kNo:
      break;
  }
  return std::string(line.text);
}

// The lines of `fd` from byte `begin` on, as the line reader hands them out.
std::vector<std::string> readerLines(int fd, std::uint64_t begin, std::size_t maxLineSize) {
  ::lseek(fd, static_cast<off_t>(begin), SEEK_SET);
  FdSource source(fd);
  LineReader reader(source, {}, maxLineSize);
  std::vector<std::string> lines;
  Line line;
  while (reader.next(line)) lines.push_back(shown(line));
  return lines;
}

// The lines of `fd` from byte `begin` on, read in ranges of `size` bytes up to the one that says
// the file ended there.
std::vector<std::string> rangeLines(int fd, std::uint64_t begin, std::size_t size,
                                    std::size_t maxLineSize) {
  std::vector<std::string> lines;
  std::vector<char> buffer;
  for (std::uint64_t at = begin;; at += size) {
    const RangeLines got = readRangeLines(fd, {begin, at, at + size}, maxLineSize, buffer);
    EXPECT_EQ(got.error, 0);
    std::uint64_t seen = 0;
    forEachLine(got.kept, [&](const Line& line, std::uint64_t) {
      lines.push_back(shown(line));
      ++seen;
      return true;
    });
    EXPECT_EQ(seen, got.kept.count);
    if (got.dropped != Dropped::kNo) lines.push_back(shown({{}, got.dropped}));
    if (got.final) break;
    if (at > (std::uint64_t{1} << 32)) {
      ADD_FAILURE() << "no end";
      break;
    }
  }
  return lines;
}

TEST(RangeReader, RangesOfAnySizeGiveTheLinesOfTheLineReader) {
  // Lines of every length up to the limit and past it, blank ones, CRLF, a NUL, runs of line
  // feeds, with or without one at the end: every range size puts a boundary on every byte.
  constexpr std::size_t kLimit = 12;
  const std::string inputs[] = {
      "",
      "\n",
      "\n\n\n",
      "a",
      "a\n",
      "ab\ncd",
      "{\"a\":1}\r\n\r\n{\"b\":2}\r\n",
      std::string("x\0y\n\n", 5) + "123456789012\n1234567890123\nz",
      "1234567890123",
      "12345678901234567890123456789\n\nend\n",
      "a\n1234567890123456789\n" + std::string(40, '\n') + "b",
  };
  for (const std::string& input : inputs) {
    // A prefix before the input's first byte, as a byte order mark would be, is no line.
    for (const std::string& before : {std::string(), std::string("\xef\xbb\xbf")}) {
      SCOPED_TRACE(before + input);
      const ScratchFile file(before + input);
      const std::vector<std::string> expected = readerLines(file.fd(), before.size(), kLimit);
      for (std::size_t size = 1; size <= kLimit + 1; ++size) {
        EXPECT_EQ(rangeLines(file.fd(), before.size(), size, kLimit), expected) << size;
      }
    }
  }
}

TEST(RangeReader, ALineLongerThanWhatIsReadAheadIsReadToItsEnd) {
  // Lines that run past a range and its lookahead, one past the limit, the last without a line
  // feed; a line as long as the limit is kept.
  constexpr std::size_t kLimit = 100000;
  const std::string input = "a\n" + std::string(5000, 'b') + "\n" + std::string(70000, 'c') +
                            "\nd\n" + std::string(300000, 'e') + "\n" + std::string(kLimit, 'f') +
                            "\n" + std::string(kLimit + 1, 'g') + "\nh\n" + std::string(90000, 'i');
  const ScratchFile file(input);
  const std::vector<std::string> expected = readerLines(file.fd(), 0, kLimit);
  ASSERT_EQ(expected.size(), 9U);
  EXPECT_EQ(expected[4], "<too long>");
  EXPECT_EQ(expected[5].size(), kLimit);
  for (const std::size_t size : {1000, 4097, 65536, 100001}) {
    EXPECT_EQ(rangeLines(file.fd(), 0, size, kLimit), expected) << size;
  }
  // The buffer holds at most the limit of a line, past the range and its lookahead.
  std::vector<char> buffer;
  const std::uint64_t longLine = input.find('e');
  const RangeLines got = readRangeLines(file.fd(), {0, longLine, longLine + 1}, kLimit, buffer);
  EXPECT_EQ(got.count(), 1U);
  EXPECT_EQ(got.dropped, Dropped::kTooLong);
  EXPECT_LE(buffer.size(), 1 + kLimit + 1 + LineReader::kPadding);
  keepRangeBuffer(buffer, 4096);
  EXPECT_TRUE(buffer.empty());
}

TEST(RangeReader, SaysWhereTheFileEndedAsItWasRead) {
  const ScratchFile file("a\nb\n");
  std::vector<char> buffer;
  // The range that reaches the end is the last; one that stops at a line feed cannot tell.
  RangeLines got = readRangeLines(file.fd(), {0, 0, 4}, 10, buffer);
  EXPECT_TRUE(got.final);
  EXPECT_EQ(got.reached, 4U);
  EXPECT_EQ(got.count(), 2U);
  got = readRangeLines(file.fd(), {0, 0, 1}, 10, buffer);
  EXPECT_FALSE(got.final);
  EXPECT_EQ(got.kept.text, "a\n");
  // Past the end: nothing, and the end.
  got = readRangeLines(file.fd(), {0, 8, 12}, 10, buffer);
  EXPECT_TRUE(got.final);
  EXPECT_EQ(got.count(), 0U);
  // Grown since: the range after the end reads what is there now.
  file.write("a\nb\nc\n");
  got = readRangeLines(file.fd(), {0, 4, 8}, 10, buffer);
  EXPECT_EQ(got.kept.text, "c\n");
  EXPECT_TRUE(got.final);
  // Shrunk: a range inside what was cut off ends the file.
  file.write("a\n");
  got = readRangeLines(file.fd(), {0, 2, 4}, 10, buffer);
  EXPECT_EQ(got.count(), 0U);
  EXPECT_TRUE(got.final);
  EXPECT_EQ(got.reached, 2U);
}

TEST(RangeReader, AReadThatFailsEndsTheFileWithItsError) {
  // A directory cannot be read.
  const int fd = ::open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<char> buffer;
  const RangeLines got = readRangeLines(fd, {0, 0, 100}, 10, buffer);
  EXPECT_EQ(got.error, EISDIR);
  EXPECT_TRUE(got.final);
  EXPECT_EQ(got.count(), 0U);
  ::close(fd);
}

}  // namespace
}  // namespace pipette::cli
