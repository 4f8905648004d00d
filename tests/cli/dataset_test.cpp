// Reading a dataset: an input is read only as far as its decoding needs, and no further than the
// size limit, which refuses a regular file before any of it is read.
#include "cli/input/dataset.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/common/gzip.hpp"
#include "tests/common/sanitizers.hpp"

namespace pipette::cli {
namespace {

std::string message(const data::Result& r) {
  return r.ok() ? "ok: " + to_string(r.value()) : std::string(r.message());
}

// A file of this test's own (the tests run in parallel), removed when it goes.
class TempFile {
 public:
  explicit TempFile(std::string_view name)
      : path_((std::filesystem::path(::testing::TempDir()) /
               ("dataset_test_" + std::string(name) + "_" + std::to_string(::getpid())))
                  .string()) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::filesystem::remove(path_); }

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  void write(std::string_view content) const { std::ofstream(path_, std::ios::binary) << content; }
  // A sparse file of `size` zero bytes, made without writing them.
  void makeSparse(off_t size) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }

 private:
  std::string path_;
};

// A pipe whose writer sends `head`, then `filler` over and over until the reader closes its end
// (or `total` bytes in all). The dataset reads it through /dev/fd.
class Feeder {
 public:
  Feeder(std::string head, std::string filler, std::size_t total) {
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    writer_ =
        std::thread([fd = fds[1], head = std::move(head), filler = std::move(filler), total, this] {
          std::size_t sent = 0;
          const auto send = [&](std::string_view bytes) {
            while (!bytes.empty() && sent < total) {
              const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), total - sent));
              if (n <= 0) return false;
              bytes.remove_prefix(static_cast<std::size_t>(n));
              sent += static_cast<std::size_t>(n);
            }
            return sent < total;
          };
          if (send(head)) {
            while (send(filler)) {
            }
          }
          sent_ = sent;
          ::close(fd);
        });
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;
  ~Feeder() { finish(); }

  [[nodiscard]] std::string path() const { return "/dev/fd/" + std::to_string(read_); }
  // Closes the reading end and waits for the writer: the bytes it sent.
  std::size_t finish() {
    if (read_ >= 0) ::close(read_);
    read_ = -1;
    if (writer_.joinable()) writer_.join();
    return sent_;
  }

 private:
  int read_ = -1;
  std::thread writer_;
  std::atomic<std::size_t> sent_ = 0;
};

TEST(LoadDataset, RefusesARegularFileBeyondTheLimitBeforeReadingIt) {
  const TempFile big("big");
  big.makeSparse(static_cast<off_t>(kMaxDatasetSize) + 1);
  EXPECT_EQ(message(loadDataset(big.path())),
            big.path() + ": input too large (more than 1073741824 bytes)");
  // At the limit exactly, the file is read, and only as far as its first byte is a fault.
  const TempFile atLimit("at_limit");
  atLimit.makeSparse(static_cast<off_t>(kMaxDatasetSize));
  EXPECT_EQ(message(loadDataset(atLimit.path())),
            atLimit.path() + R"(: json: invalid character '\x00' at offset 0)");
  const TempFile small("small");
  small.write(R"({"a": [1, 2]} )");
  EXPECT_EQ(message(loadDataset(small.path(), 14)), "ok: map[a:[1 2]]");
  EXPECT_EQ(message(loadDataset(small.path(), 13)),
            small.path() + ": input too large (more than 13 bytes)");
}

// A stream is read as far as its text stays valid, and no further than the limit.
TEST(LoadDataset, StopsReadingAStreamAtItsFaultOrAtTheLimit) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  constexpr std::size_t kEndless = std::size_t{64} << 20;
  struct Case {
    std::string head;
    std::string filler;
    std::string expected;  // after the input's name
    std::size_t mostRead;  // at most this many bytes are read (up to a pipe's buffer more)
  };
  const Case cases[] = {
      {"", std::string(4096, '\0'), R"(json: invalid character '\x00' at offset 0)", 0},
      {R"({"a":[1,2,x)", std::string(4096, ' '), "json: invalid character 'x' at offset 10", 0},
      {R"({"a":"ok")", std::string(4096, ' '), "input too large (more than 1048576 bytes)", kLimit},
      {R"({"a":[)", "1,", "input too large (more than 1048576 bytes)", kLimit},
  };
  for (const Case& c : cases) {
    Feeder feeder(c.head, c.filler, kEndless);
    const std::string path = feeder.path();
    EXPECT_EQ(message(loadDataset(path, kLimit)), path + ": " + c.expected) << c.head;
    EXPECT_LE(feeder.finish(), c.mostRead + 2 * kLimit) << c.head;
  }
  Feeder whole(R"({"a":"ok"})", "", 10);
  EXPECT_EQ(message(loadDataset(whole.path(), kLimit)), "ok: map[a:ok]");
  // A device that never ends.
  EXPECT_EQ(message(loadDataset("/dev/zero")),
            R"(/dev/zero: json: invalid character '\x00' at offset 0)");
}

// The dataset is read through the sources of the lines mode: gzip is decompressed (known by its
// name or its first bytes), another compression refused, and the limit holds for the text.
TEST(LoadDataset, ReadsThroughTheSourcesOfTheLinesMode) {
  const std::string text = R"({"a":[1,2],"s":"x"})";
  const TempFile named("named.json.gz");
  named.write(pipette::testing::gzipped(text));
  const TempFile unnamed("unnamed.json");
  unnamed.write(pipette::testing::gzipped(text));
  std::string cut = pipette::testing::gzipped(text);
  cut.resize(cut.size() - 10);
  const TempFile truncated("truncated.json.gz");
  truncated.write(cut);
  const TempFile zstd("data.json.zst");
  zstd.write(std::string("\x28\xb5\x2f\xfd\x00\x00", 6));
  const TempFile bzh("bzh.json");
  bzh.write("BZh9{}");
  const TempFile padded("padded.json.gz");
  padded.write(pipette::testing::gzipped(text) + std::string(100, '\0'));
  const TempFile large("large.json.gz");
  large.write(pipette::testing::gzipped(R"({"s":")" + std::string(5000, 'x') + R"("})"));
  struct Case {
    std::string path;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {named.path(), kMaxDatasetSize, "ok: map[a:[1 2] s:x]"},
      {unnamed.path(), kMaxDatasetSize, "ok: map[a:[1 2] s:x]"},
      {padded.path(), kMaxDatasetSize, "ok: map[a:[1 2] s:x]"},
      {truncated.path(), kMaxDatasetSize,
       "cannot read " + truncated.path() + ": gzip: unexpected end of data"},
      {zstd.path(), kMaxDatasetSize,
       "cannot read " + zstd.path() +
           ": compressed with zstd, which pipette does not read; decompress it first"},
      {bzh.path(), kMaxDatasetSize, bzh.path() + ": json: invalid character 'B' at offset 0"},
      {large.path(), 1000, large.path() + ": input too large (more than 1000 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(message(loadDataset(c.path, c.limit)), c.expected);
}

// /dev/zero, and a large file that is invalid from its first byte, fail at once under an
// address-space limit far below their size: nothing of them is read beyond their first block.
TEST(LoadDataset, InvalidInputsFailWithinASmallAddressSpace) {
  if (pipette::testing::kReservesAddressSpace) GTEST_SKIP() << "not meaningful under a sanitizer";
  const TempFile sparse("sparse");
  sparse.makeSparse(std::int64_t{512} << 20);
  const std::string sparsePath = sparse.path();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit limit{pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (32 << 20),
                       RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    const bool zero = message(loadDataset("/dev/zero")) ==
                      R"(/dev/zero: json: invalid character '\x00' at offset 0)";
    const bool file = message(loadDataset(sparsePath)) ==
                      sparsePath + R"(: json: invalid character '\x00' at offset 0)";
    ::_exit(zero && file ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace pipette::cli
