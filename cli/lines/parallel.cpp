#include "cli/lines/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/input/range_reader.hpp"
#include "cli/lines/record_evaluator.hpp"
#include "cli/lines/record_output.hpp"

namespace pipette::cli {
namespace {

// The smallest range of a file handed out near its end.
constexpr std::size_t kSmallestRange = std::size_t{16} << 10;

// Lines of the input, copied or to be read, and what evaluating them gave. Chunks are kept for
// reuse, with the room their buffers grew to. Each on cache lines of its own, and what its worker
// writes for every record (the output, the messages, the counts) apart from what the other
// threads read of it, so that chunks evaluated on different cores share no line.
struct alignas(64) Chunk {
  // Lines handed out together: whole lines of the chunk's bytes, or a line dropped.
  struct Piece {
    std::uint64_t first;  // the input line of the first, counted from 1
    std::size_t offset;   // of their text in the bytes
    std::size_t size;
    std::uint64_t count;  // of lines
    Dropped dropped;
  };
  // A range of a file, whose lines the worker reads itself.
  struct Range {
    FileRange bytes;
    int fd = -1;
    std::uint64_t sequence = 0;  // of the ranges handed out, counted from 0
    bool firstOfFile = false;
  };
  std::size_t input = 0;  // the input its lines are of
  std::string bytes;      // the lines, as the thread that reads copied them
  std::vector<Piece> pieces;
  std::optional<Range> range;  // or the range their worker reads
  bool final = false;          // the range in which the file ended: later ones are left out
  alignas(64) std::string output;
  std::vector<RecordMessage> messages;
  LinesCounts counts;
  alignas(64) bool done = false;
  // The output and messages so far wait for the writer to take them: the chunk holds as much as
  // it may, and its worker waits until they are written.
  bool handOver = false;

  // Empties the chunk for the next lines, keeping the room of buffers of the usual sizes.
  void reset() {
    input = 0;
    range.reset();
    final = false;
    keepRoom(bytes, 2 * kChunkBytes);
    keepRoom(output, 2 * kChunkOutputBytes);
    pieces.clear();
    messages.clear();
    counts = LinesCounts();
    done = false;
    handOver = false;
  }

 private:
  // Empties `text`, and gives its memory back when it grew beyond `most` (a long line's).
  static void keepRoom(std::string& text, std::size_t most) {
    if (text.capacity() > most) {
      std::string().swap(text);
    } else {
      text.clear();
    }
  }
};

// What the messages of `messages` from `first` on hold, their text and their own size.
std::size_t messageBytes(const std::vector<RecordMessage>& messages, std::size_t first) {
  std::size_t bytes = 0;
  for (std::size_t i = first; i < messages.size(); ++i) {
    bytes += sizeof(RecordMessage) + messages[i].text.size();
  }
  return bytes;
}

// Appends `line` and a line feed to `output`; false when memory runs out.
bool appendLine(std::string& output, std::string_view line) noexcept {
  try {
    output.append(line).push_back('\n');
    return true;
  } catch (...) {
    return false;
  }
}

// Where a file read in ranges ended: how far it was read, and the errno of a read that failed.
struct FileEnd {
  std::uint64_t reached = 0;
  int error = 0;
};

// The chunks between the reader, the workers and the writer.
class Pipeline {
 public:
  Pipeline(const LinesProgram& program, const LinesInputs& inputs, unsigned jobs,
           std::size_t rangeBytes, Writer& out, Writer& err, Progress& progress)
      : program_(program),
        inputs_(inputs),
        maxInFlight_(jobs + 2),
        rangeBytes_(rangeBytes),
        out_(out),
        err_(err),
        progress_(progress) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() { finishOnce(); }

  // Starts the writer and up to `jobs` workers; false, with none running, when not even the
  // writer and one worker can be started (the system refuses more threads, or memory is short).
  bool start(unsigned jobs) noexcept {
    try {
      writer_ = std::thread([this] { writeInOrder(); });
      workers_.reserve(jobs);
    } catch (...) {
      finishOnce();
      return false;
    }
    for (unsigned i = 0; i < jobs; ++i) {
      try {
        workers_.emplace_back([this] { evaluateChunks(); });
      } catch (...) {
        break;  // as many as the system gives
      }
    }
    if (workers_.empty()) {
      finishOnce();
      return false;
    }
    return true;
  }

  // An empty chunk to fill: one written before, or a new one.
  std::unique_ptr<Chunk> emptyChunk() {
    {
      const std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<Chunk> chunk = std::move(spare_.back());
        spare_.pop_back();
        return chunk;
      }
    }
    return std::make_unique<Chunk>();
  }

  // Hands `chunk` over, waiting while the chunks in memory are as many as allowed.
  void submit(std::unique_ptr<Chunk> chunk) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [this] { return inFlight_.size() < maxInFlight_; });
    work_.push_back(chunk.get());
    inFlight_.push_back(std::move(chunk));
    workReady_.notify_one();
  }

  // Hands out the ranges of `file`, input `input`, for the workers to read, up to the one in
  // which it ends (or until the output stops); says where it ended once every range handed out
  // has been read, so that the file can be closed.
  FileEnd handOutRanges(const RangeFile& file, std::size_t input, LinesInputs& inputs,
                        Progress& progress) {
    std::uint64_t at = file.begin;
    for (bool first = true;; first = false) {
      {
        std::unique_lock lock(mutex_);
        if (at >= file.size) {
          // All of the file as it was opened is handed out: it ended in one of its ranges,
          // unless it grew since.
          numbered_.wait(lock, [&] { return endedInputs_ > input || rangesNumbered_ == ranges_; });
        }
        if (endedInputs_ > input || stopped()) {
          // The ranges past the end (handed out before it was known) are read too.
          numbered_.wait(lock, [&] { return rangesNumbered_ == ranges_; });
          return endedInputs_ > input ? fileEnd_ : FileEnd{at, 0};
        }
      }
      const std::size_t size = rangeSize(at, file.size);
      std::unique_ptr<Chunk> chunk = emptyChunk();
      chunk->input = input;
      chunk->range = Chunk::Range{{file.begin, at, at + size}, file.fd, ranges_, first};
      ++ranges_;
      submit(std::move(chunk));
      at += size;
      inputs.setFileRead(std::min(at, file.size));
      progress.setBytesRead(inputs.bytesRead());
    }
  }

  // No more chunks: waits for every one to be written. Only the first call does anything.
  void finishOnce() noexcept {
    {
      const std::lock_guard lock(mutex_);
      if (inputDone_) return;
      inputDone_ = true;
    }
    workReady_.notify_all();
    chunkDone_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    if (writer_.joinable()) writer_.join();
  }

  [[nodiscard]] bool stopped() const noexcept { return stopped_.load(std::memory_order_relaxed); }
  // What became of the records written. REQUIRES: finishOnce() has returned.
  [[nodiscard]] const LinesCounts& counts() const noexcept { return counts_; }
  // Whether writing stopped because memory ran out.
  [[nodiscard]] bool outOfMemory() const noexcept {
    return outOfMemory_.load(std::memory_order_relaxed);
  }

 private:
  // The size of the range at `at` of a file of `size` bytes: smaller near the end, so that the
  // workers finish the last ones together.
  [[nodiscard]] std::size_t rangeSize(std::uint64_t at, std::uint64_t size) const noexcept {
    if (at >= size) return rangeBytes_;
    const std::uint64_t share = (size - at) / (2 * maxInFlight_);
    if (share >= rangeBytes_) return rangeBytes_;
    return static_cast<std::size_t>(
        std::max<std::uint64_t>(share, std::min(rangeBytes_, kSmallestRange)));
  }

  void evaluateChunks() {
    RecordEvaluator evaluator(program_);
    std::vector<char> buffer;  // the lines of the ranges this worker reads
    for (;;) {
      Chunk* chunk = nullptr;
      {
        std::unique_lock lock(mutex_);
        workReady_.wait(lock, [this] { return !work_.empty() || inputDone_; });
        if (work_.empty()) return;
        chunk = work_.front();
        work_.pop_front();
      }
      if (chunk->range) {
        const RangeLines lines = readRange(*chunk, buffer);
        evaluate(evaluator, *chunk, std::string_view(buffer.data(), buffer.size()));
        if (lines.error != 0 && chunk->final) reportFault(*chunk, lines.error);
        keepRangeBuffer(buffer, rangeBytes_ + kRangeLookahead + LineReader::kPadding + 1);
      } else {
        evaluate(evaluator, *chunk, chunk->bytes);
      }
      {
        const std::lock_guard lock(mutex_);
        chunk->done = true;
      }
      chunkDone_.notify_one();
    }
  }

  // Reads the lines of the chunk's range into `buffer` and numbers them, after those of the
  // ranges before it.
  RangeLines readRange(Chunk& chunk, std::vector<char>& buffer) {
    const Chunk::Range& range = *chunk.range;
    // When the output has stopped nothing more is read: the file ends where the range begins.
    RangeLines lines;
    lines.final = true;
    lines.reached = range.bytes.begin;
    if (!stopped()) {
      try {
        lines = readRangeLines(range.fd, range.bytes, inputs_.maxLineSize(), buffer);
      } catch (...) {
        // No memory for the range's lines: those after them cannot be written in order.
        outOfMemory_.store(true, std::memory_order_relaxed);
        stopped_.store(true, std::memory_order_relaxed);
        lines = RangeLines();
        lines.final = true;
        lines.reached = range.bytes.begin;
      }
    }
    std::uint64_t first = 0;
    {
      std::unique_lock lock(mutex_);
      numbered_.wait(lock, [&] { return rangesNumbered_ == range.sequence; });
      if (range.firstOfFile) linesNumbered_ = 0;
      first = linesNumbered_ + 1;
      linesNumbered_ += lines.count();
      ++rangesNumbered_;
      if (lines.final && endedInputs_ <= chunk.input) {
        // The first range in which the file ended, in the file's order.
        endedInputs_ = chunk.input + 1;
        fileEnd_ = {lines.reached, lines.error};
        chunk.final = true;
      }
    }
    numbered_.notify_all();
    if (lines.kept.count > 0) {
      chunk.pieces.push_back({first,
                              static_cast<std::size_t>(lines.kept.text.data() - buffer.data()),
                              lines.kept.text.size(), lines.kept.count, Dropped::kNo});
    }
    if (lines.dropped != Dropped::kNo) {
      chunk.pieces.push_back({first + lines.kept.count, 0, 0, 1, lines.dropped});
    }
    return lines;
  }

  // Reports the read of the chunk's file that failed, after its lines.
  void reportFault(Chunk& chunk, int error) {
    try {
      chunk.messages.push_back({chunk.output.size(), inputs_.readFault(chunk.input, error)});
    } catch (...) {
      outOfMemory_.store(true, std::memory_order_relaxed);
      stopped_.store(true, std::memory_order_relaxed);
    }
  }

  void evaluate(RecordEvaluator& evaluator, Chunk& chunk, std::string_view bytes) {
    if (stopped()) return;  // nobody reads the output any more
    const std::string_view input = inputs_.locationName(chunk.input);
    std::size_t held = 0;  // bytes of output and messages the chunk holds
    // Copied: read for every record, they stay in registers or on this thread's stack.
    const std::size_t pieces = chunk.pieces.size();
    for (std::size_t p = 0; p < pieces; ++p) {
      const Chunk::Piece piece = chunk.pieces[p];
      const Lines lines{bytes.substr(piece.offset, piece.size), piece.count, piece.dropped};
      bool goOn = true;
      forEachLine(lines, [&](const Line& line, std::uint64_t i) {
        if (line.dropped == Dropped::kNo && isBlankLine(line.text)) return true;  // no record
        const std::size_t outputBefore = chunk.output.size();
        const std::size_t messagesBefore = chunk.messages.size();
        evaluator.run({input, piece.first + i}, line, chunk.output, chunk.messages, chunk.counts);
        if ((evaluator.lineUnchanged() && !appendLine(chunk.output, line.text)) ||
            evaluator.lost()) {
          // The line the record leaves unchanged cannot be held, or not even the record's
          // failure could be kept: the output cannot go on in order.
          outOfMemory_.store(true, std::memory_order_relaxed);
          stopped_.store(true, std::memory_order_relaxed);
          return goOn = false;
        }
        held += chunk.output.size() - outputBefore + messageBytes(chunk.messages, messagesBefore);
        // Records whose output is much larger than their lines: what they made so far goes out
        // before the chunk takes more memory.
        const bool more = i + 1 < piece.count || p + 1 < pieces;
        if (held >= kChunkOutputBytes && more) {
          handOver(chunk);
          held = 0;
          if (stopped()) return goOn = false;
        }
        return true;
      });
      if (!goOn) return;
    }
  }

  // Waits until the writer has taken the output and messages of `chunk` so far, which it does
  // once every chunk before it is written.
  void handOver(Chunk& chunk) {
    std::unique_lock lock(mutex_);
    chunk.handOver = true;
    chunkDone_.notify_one();
    handedOver_.wait(lock, [&chunk] { return !chunk.handOver; });
  }

  // Writes the oldest chunk whenever it is done, then the next; and what the oldest hands over
  // before it is done.
  void writeInOrder() {
    // Written and emptied each time; a chunk handing over gets them back with their capacity.
    std::string output;
    std::vector<RecordMessage> messages;
    for (;;) {
      std::unique_ptr<Chunk> chunk;
      bool more = false;
      bool leftOut = false;
      {
        std::unique_lock lock(mutex_);
        chunkDone_.wait(lock, [this] {
          return (!inFlight_.empty() && (inFlight_.front()->done || inFlight_.front()->handOver)) ||
                 (inFlight_.empty() && inputDone_);
        });
        if (inFlight_.empty()) return;
        Chunk& front = *inFlight_.front();
        // A range after the one in which its file ended, read as the file grew: left out.
        leftOut = front.range && front.input < inputsEnded_;
        if (!front.done) {
          // Part of the chunk: its worker goes on with empty buffers.
          output.swap(front.output);
          messages.swap(front.messages);
          front.handOver = false;
          handedOver_.notify_all();
          more = true;
        } else {
          chunk = std::move(inFlight_.front());
          inFlight_.pop_front();
          more = !inFlight_.empty();
          output.swap(chunk->output);
          messages.swap(chunk->messages);
          if (chunk->final) inputsEnded_ = chunk->input + 1;
        }
      }
      if (!stopped() && !leftOut) {
        write(output, messages, chunk ? &chunk->counts : nullptr, more);
      }
      output.clear();
      messages.clear();
      if (chunk) {
        // Kept for the reader to fill again.
        chunk->reset();
        {
          const std::lock_guard lock(mutex_);
          spare_.push_back(std::move(chunk));
        }
        space_.notify_one();
      }
    }
  }

  // Writes records' output and messages, and adds `counts` (those of a whole chunk) to the
  // records done.
  void write(std::string& output, std::vector<RecordMessage>& messages, const LinesCounts* counts,
             bool more) {
    try {
      if (counts != nullptr) counts_.add(*counts);
      writeRecords(output, messages, out_, err_);
      progress_.update(counts_);
      // Nothing else is ready to follow: the input is slow, so what is here goes out now.
      if (more) {
        out_.maybeFlush();
      } else {
        out_.flush();
      }
    } catch (...) {
      // No memory to pass the records on: those after them cannot be written in order.
      outOfMemory_.store(true, std::memory_order_relaxed);
      stopped_.store(true, std::memory_order_relaxed);
    }
    if (out_.failed()) stopped_.store(true, std::memory_order_relaxed);
  }

  const LinesProgram& program_;
  const LinesInputs& inputs_;  // only what does not change: names, messages, the line limit
  const std::size_t maxInFlight_;
  const std::size_t rangeBytes_;
  Writer& out_;
  Writer& err_;
  Progress& progress_;  // the writer's alone until finishOnce()

  std::mutex mutex_;
  std::condition_variable workReady_;            // a chunk to evaluate, or the end
  std::condition_variable chunkDone_;            // a chunk evaluated, or the end
  std::condition_variable space_;                // room for another chunk
  std::condition_variable handedOver_;           // a chunk's output taken by the writer
  std::condition_variable numbered_;             // a range's lines numbered
  std::deque<std::unique_ptr<Chunk>> inFlight_;  // every chunk in memory, in input order
  std::deque<Chunk*> work_;                      // those still to evaluate
  std::vector<std::unique_ptr<Chunk>> spare_;    // written, for the reader to fill again
  bool inputDone_ = false;
  // The ranges: handed out (the reader's alone), and numbered in order with the lines of their
  // file before them; the inputs whose end a range has seen, and where the last one ended.
  std::uint64_t ranges_ = 0;
  std::uint64_t rangesNumbered_ = 0;
  std::uint64_t linesNumbered_ = 0;
  std::size_t endedInputs_ = 0;
  FileEnd fileEnd_;
  std::size_t inputsEnded_ = 0;  // the writer's: inputs whose last range is written
  std::atomic<bool> stopped_{false};
  std::atomic<bool> outOfMemory_{false};
  LinesCounts counts_;  // the writer's alone until finishOnce()

  std::vector<std::thread> workers_;
  std::thread writer_;
};

}  // namespace

bool runInParallel(LinesInputs& inputs, const LinesProgram& program, unsigned jobs, Writer& out,
                   Writer& err, LinesCounts& counts, Progress& progress, std::size_t rangeBytes) {
  Pipeline pipeline(program, inputs, jobs, rangeBytes, out, err, progress);
  if (!pipeline.start(jobs)) return false;
  std::unique_ptr<Chunk> chunk = pipeline.emptyChunk();
  const auto submit = [&] {
    if (chunk->pieces.empty() && chunk->messages.empty()) return;
    // The last line, like every other, has bytes after it that the parser may read ahead.
    chunk->bytes.append(LineReader::kPadding, '\0');
    progress.setBytesRead(inputs.bytesRead());
    pipeline.submit(std::move(chunk));
    chunk = pipeline.emptyChunk();
  };
  // Before the input makes this thread wait, the records that have arrived go to work.
  inputs.setBeforeWait(submit);
  // A regular file is read by the workers, each its own ranges.
  inputs.setRangeFiles(true);
  Lines lines;
  std::size_t input = 0;
  std::uint64_t first = 0;
  std::string fault;
  bool more = true;
  while (more && !pipeline.stopped()) {
    // The lines buffered, as many as the chunk has room for, are copied in one piece.
    const std::size_t room = kChunkBytes - std::min(kChunkBytes, chunk->bytes.size());
    switch (inputs.nextLines(lines, room, input, first, fault)) {
      case LinesInputs::Next::kEnd:
        more = false;
        break;
      case LinesInputs::Next::kFile: {
        submit();  // the lines before the file's
        const FileEnd end = pipeline.handOutRanges(inputs.file(), input, inputs, progress);
        inputs.endFile(end.reached, end.error);
        break;
      }
      case LinesInputs::Next::kFault:
        // The fault goes where the input's records would have gone, in a chunk of its own.
        submit();
        chunk->messages.push_back({0, fault});
        submit();
        break;
      case LinesInputs::Next::kRecord:
        if (chunk->input != input) {
          submit();
          chunk->input = input;
        }
        chunk->pieces.push_back(
            {first, chunk->bytes.size(), lines.text.size(), lines.count, lines.dropped});
        chunk->bytes.append(lines.text);
        if (chunk->bytes.size() >= kChunkBytes) submit();
        break;
    }
  }
  inputs.setBeforeWait({});
  inputs.setRangeFiles(false);
  submit();
  pipeline.finishOnce();
  counts.add(pipeline.counts());
  if (pipeline.outOfMemory()) throw std::bad_alloc();
  return true;
}

}  // namespace pipette::cli
