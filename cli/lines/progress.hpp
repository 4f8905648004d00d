// progress.hpp: how far the lines mode has got, on standard error.
//
// Internal to the pipette tool. With --progress and standard error a terminal, one line shows the
// records done, the bytes read of the inputs (as stored, so compressed bytes for gzip), the
// records per second and, when the total size of the inputs is known (regular files), the
// fraction read and the time left:
//
//   pipette: 1843200 records, 96.4 MB, 612334 records/s, 41.2%, 0:07 left
//
// It is redrawn at most ten times a second, cleared before anything else is written to the
// terminal (messages, and results when standard output is the terminal too) and drawn again
// after it, so that it stays in sight under a scroll of messages, and cleared at the end. When
// standard error is no terminal, nothing is drawn: at the end one summary line is written
// instead, unless --stats writes its own:
//
//   pipette: 4000000 records, 209.3 MB in 5.21 s, 767754 records/s
//
// --stats writes, at the end, what became of the records (failed ones are also written or
// dropped):
//
//   pipette: 4000000 records read (209.3 MB), 3999990 written, 10 dropped, 4 failed, 5.21 s
//
// With --count-by or --sum no record writes a line: those whose result was taken are "counted"
// in place of "written" (a --sum result that is no number is dropped, as a record --where drops).
//
// Thread safety: update() and clear() are called by the one thread that writes output at a time;
// setBytesRead() by the thread that reads the inputs, at any time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/lines/program.hpp"
#include "cli/lines/progress_options.hpp"

namespace pipette::cli {

class Progress {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  // Starts the clock. `totalSize`: of all inputs, when known.
  Progress(const ProgressOptions& options, std::optional<std::uint64_t> totalSize);

  // Whether a line is drawn at all.
  [[nodiscard]] bool drawing() const noexcept { return options_.show && options_.terminal; }

  void setBytesRead(std::uint64_t bytes) noexcept {
    bytesRead_.store(bytes, std::memory_order_relaxed);
  }

  // Redraws the line with `counts` when it is due, or at once when clear() took it off (not when
  // memory runs out for it).
  void update(const LinesCounts& counts) noexcept;
  // Takes the line off the terminal, if it is drawn.
  void clear() noexcept;
  // The text that ends the run (the summary, the statistics), after the line is cleared.
  [[nodiscard]] std::string finish(const LinesCounts& counts);

  // The parts of the lines, for the tests.
  [[nodiscard]] static std::string lineText(std::uint64_t records, std::uint64_t bytes,
                                            double seconds, std::optional<std::uint64_t> total);
  [[nodiscard]] static std::string bytesText(std::uint64_t bytes);

 private:
  ProgressOptions options_;
  std::optional<std::uint64_t> totalSize_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
  bool drawn_ = false;   // the line is on the terminal
  bool hidden_ = false;  // it was taken off for something else, and is drawn at the next update
  bool everDrawn_ = false;
  std::atomic<std::uint64_t> bytesRead_{0};
};

}  // namespace pipette::cli
