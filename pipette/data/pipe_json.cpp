// Pipes over JSON records, and batches: the record read as the lines mode reads it (the one
// member a leading index needs, or the whole record), then the compiled pipe evaluated over it.
#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/pipe.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "pipette/base/thread_exit.hpp"
#include "pipette/data/dataset_view.hpp"
#include "pipette/data/internal/kept_evaluation.hpp"
#include "pipette/data/record_reader.hpp"

namespace pipette::data {
namespace {

// Each thread's reader for the EvaluateJSON calls that bring none, made on first use. The
// pointer has no destructor: the reader is freed when the thread ends, after its thread_local
// objects (whose destructors may still evaluate) are destroyed (thread_exit.hpp).
thread_local RecordReader* threadReader = nullptr;
thread_local bool threadEnded = false;

void freeThreadReader(void* reader) noexcept {
  delete static_cast<RecordReader*>(reader);
  threadReader = nullptr;
  threadEnded = true;
}

constinit base::ThreadExitKey readerKey;
const base::ThreadExitKey::Owner readerKeyOwner(readerKey, freeThreadReader);

// The reader of one call: the thread's own, or one for the call alone when the thread cannot
// keep one (its end has begun, or no memory is left to register it).
class CallReader {
 public:
  CallReader() noexcept : reader_(threadReader) {
    if (reader_ != nullptr) return;
    reader_ = new (std::nothrow) RecordReader();
    if (reader_ != nullptr && !threadEnded && readerKey.releaseAtThreadExit(reader_)) {
      threadReader = reader_;
    } else {
      owned_ = true;
    }
  }
  CallReader(const CallReader&) = delete;
  CallReader& operator=(const CallReader&) = delete;
  ~CallReader() {
    if (owned_) delete reader_;
  }
  // Null when not even a reader could be made.
  [[nodiscard]] RecordReader* get() const noexcept { return reader_; }

 private:
  RecordReader* reader_;
  bool owned_ = false;
};

// The evaluation of a record that could not be read: its error (code and offset kept), in no
// command.
Evaluation unread(Result failure) noexcept {
  Evaluation evaluation;
  evaluation.result = std::move(failure);
  return evaluation;
}

// The evaluation of a null view in a batch: the caller's mistake, reported rather than run.
Evaluation nullView() noexcept {
  try {
    return unread(Error{"EvaluateBatch of a null dataset view", ErrorCode::InvalidArgument});
  } catch (const std::bad_alloc&) {
    return unread(outOfMemory());
  }
}

// EvaluateJSON of `pipe`, whose leading index key is `key`: worked out once for a batch.
Evaluation evaluateRecord(const Pipe& pipe, std::optional<std::string_view> key,
                          std::string_view record, RecordReader& reader, bool padded) noexcept {
  if (key) {
    bool found = false;
    Result member = reader.Member(record, *key, found, padded);
    if (!member.ok()) return unread(std::move(member));
    return pipe.EvaluateMember(found ? &member.value() : nullptr);
  }
  Result dataset = reader.Read(record, padded);
  if (!dataset.ok()) return unread(std::move(dataset));
  return pipe.Evaluate(dataset.value());
}

}  // namespace

Evaluation Pipe::EvaluateJSON(std::string_view record, RecordReader& reader,
                              bool padded) const noexcept {
  return evaluateRecord(*this, leadingIndexKey(), record, reader, padded);
}

namespace {

// evaluateJSONKept of `pipe`, whose leading index key is `key`, as evaluateRecord.
void evaluateRecordKept(const Pipe& pipe, std::optional<std::string_view> key,
                        std::string_view record, RecordReader& reader, bool padded, Evaluation& out,
                        StringRooms& rooms) noexcept {
  if (key) {
    bool found = false;
    Result member = reader.Member(record, *key, found, padded);
    if (!member.ok()) {
      out = unread(std::move(member));
      return;
    }
    evaluateMemberKept(pipe, found ? &member.value() : nullptr, out, rooms);
    return;
  }
  Result dataset = reader.Read(record, padded);
  if (!dataset.ok()) {
    out = unread(std::move(dataset));
    return;
  }
  evaluateKept(pipe, dataset.value(), out, rooms);
}

}  // namespace

void evaluateJSONKept(const Pipe& pipe, std::string_view record, RecordReader& reader, bool padded,
                      Evaluation& out, StringRooms& rooms) noexcept {
  evaluateRecordKept(pipe, pipe.leadingIndexKey(), record, reader, padded, out, rooms);
}

Evaluation Pipe::EvaluateJSON(std::string_view record, bool padded) const noexcept {
  const CallReader reader;
  if (reader.get() == nullptr) return unread(outOfMemory());
  return EvaluateJSON(record, *reader.get(), padded);
}

std::size_t Pipe::EvaluateBatch(std::span<const Value> datasets,
                                std::span<Evaluation> out) const noexcept {
  const std::size_t count = std::min(datasets.size(), out.size());
  for (std::size_t i = 0; i < count; ++i) out[i] = Evaluate(datasets[i]);
  return count;
}

std::size_t Pipe::EvaluateBatch(std::span<const DatasetView* const> datasets,
                                std::span<Evaluation> out) const noexcept {
  const std::size_t count = std::min(datasets.size(), out.size());
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = datasets[i] != nullptr ? Evaluate(*datasets[i]) : nullView();
  }
  return count;
}

std::size_t Pipe::EvaluateJSONBatch(std::span<const std::string_view> records,
                                    std::span<Evaluation> out,
                                    RecordReader* reader) const noexcept {
  const std::size_t count = std::min(records.size(), out.size());
  const std::optional<std::string_view> key = leadingIndexKey();
  // One pair of rooms for the batch, and each evaluation into its place: a string result there
  // from an earlier batch gives its buffer to the next record's string steps.
  StringRooms rooms;
  if (reader != nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
      evaluateRecordKept(*this, key, records[i], *reader, false, out[i], rooms);
    }
    return count;
  }
  const CallReader own;
  for (std::size_t i = 0; i < count; ++i) {
    if (own.get() != nullptr) {
      evaluateRecordKept(*this, key, records[i], *own.get(), false, out[i], rooms);
    } else {
      out[i] = unread(outOfMemory());
    }
  }
  return count;
}

}  // namespace pipette::data
