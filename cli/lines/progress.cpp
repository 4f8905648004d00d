/*
 * Draws one status line on a file descriptor, erases it when something else is to be written, and
 * builds the text that ends the run. The reading thread only stores a byte total in an atomic; the
 * writing thread passes its own record counts to update(), which joins the two into a line.
 * clear() must come before other output and leaves a mark that lets the next update() skip the
 * interval. finish() clears first, then returns its text for the caller to write.
 */
#include "cli/lines/progress.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>

namespace pipette::cli {
namespace {

// Sequences of the terminal: back to the start of the line, and erase to its end.
constexpr std::string_view kClearLine = "\r\x1b[K";

// Loops because write() may take only part of the text; a signal that interrupts it is retried,
// and any other failure drops the rest silently.
void writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that takes no more: the line is only a help
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// `value` with `decimals` digits after the point, locale-free.
std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // Fixed notation of a huge value does not fit the buffer: 1e100 alone has 101 digits, and gives
  // "?".
  if (error != std::errc()) return "?";
  return std::string(buffer, end);
}

// A time left as H:MM:SS, or M:SS under an hour.
std::string clockText(double seconds) {
  // The negated test also catches NaN, and the upper bound keeps llround within its range.
  if (!(seconds >= 0) || seconds > 1e9) return "?";
  const auto whole = static_cast<std::uint64_t>(std::llround(seconds));
  const std::uint64_t h = whole / 3600;
  // Minutes past the full hours: 3725 s is 62 minutes, so h = 1, m = 2, s = 5 and the text is
  // "1:02:05".
  const std::uint64_t m = whole / 60 % 60;
  const std::uint64_t s = whole % 60;
  const auto two = [](std::uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (h > 0) return std::to_string(h) + ":" + two(m) + ":" + two(s);
  return std::to_string(m) + ":" + two(s);
}

std::string rateText(std::uint64_t records, double seconds) {
  if (seconds <= 0) return "0";
  // The fraction is cut off, not rounded: 5 records in 2 s give "2".
  return std::to_string(static_cast<std::uint64_t>(static_cast<double>(records) / seconds));
}

}  // namespace

Progress::Progress(const ProgressOptions& options, std::optional<std::uint64_t> totalSize)
    : options_(options), totalSize_(totalSize), start_(std::chrono::steady_clock::now()) {}

std::string Progress::bytesText(std::uint64_t bytes) {
  constexpr std::string_view kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
  if (bytes < 1000) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Divides until the value is below 1000 or the last unit is reached: 96400000 bytes become 96400
  // kB, then "96.4 MB".
  while (value >= 1000 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  return fixed(value, 1) + " " + std::string(kUnits[unit]);
}

std::string Progress::lineText(std::uint64_t records, std::uint64_t bytes, double seconds,
                               std::optional<std::uint64_t> total) {
  std::string line = "pipette: " + std::to_string(records) + " records, " + bytesText(bytes) +
                     ", " + rateText(records, seconds) + " records/s";
  if (total && *total > 0) {
    // Capped at 1, as an input that grows while it is read can yield more bytes than its size at
    // the start; the time left would otherwise turn negative.
    const double done = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(*total));
    line += ", " + fixed(done * 100, 1) + "%";
    // Assumes the average speed so far: 10 s for a quarter leaves 10 * 0.75 / 0.25 = 30 s, "0:30
    // left". With nothing read the division would be by zero.
    if (done > 0) line += ", " + clockText(seconds * (1 - done) / done) + " left";
  }
  return line;
}

void Progress::update(const LinesCounts& counts) noexcept {
  if (!drawing()) return;
  const auto now = std::chrono::steady_clock::now();
  // A line taken off for a message comes back at once; otherwise at most once an interval.
  if (everDrawn_ && !hidden_ && now - lastDrawn_ < kInterval) return;
  lastDrawn_ = now;
  everDrawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Building the string can throw, and an exception leaving this noexcept method would end the
  // program.
  try {
    const std::string line =
        std::string(kClearLine) +
        lineText(counts.read, bytesRead_.load(std::memory_order_relaxed), seconds, totalSize_);
    writeAll(options_.fd, line);
    drawn_ = true;
    hidden_ = false;
  } catch (...) {
    // No memory for the line: it is only a help, and the next update tries again.
  }
}

void Progress::clear() noexcept {
  if (!drawn_) return;
  // hidden_ is set only when a line was really taken off, so a clear() with nothing drawn does not
  // make the next update() ignore the interval.
  writeAll(options_.fd, kClearLine);
  drawn_ = false;
  hidden_ = true;
}

std::string Progress::finish(const LinesCounts& counts) {
  clear();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::uint64_t bytes = bytesRead_.load(std::memory_order_relaxed);
  std::string text;
  // The statistics take the place of the summary; with --progress alone on a terminal the text
  // stays empty.
  if (options_.stats) {
    text += "pipette: " + std::to_string(counts.read) + " records read (" + bytesText(bytes) +
            "), " +
            (options_.counts ? std::to_string(counts.counted) + " counted, "
                             : std::to_string(counts.written) + " written, ") +
            std::to_string(counts.dropped) + " dropped, " + std::to_string(counts.failed) +
            " failed, " + fixed(seconds, 2) + " s\n";
  } else if (options_.show && !options_.terminal) {
    text += "pipette: " + std::to_string(counts.read) + " records, " + bytesText(bytes) + " in " +
            fixed(seconds, 2) + " s, " + rateText(counts.read, seconds) + " records/s\n";
  }
  return text;
}

}  // namespace pipette::cli
