// py_records.cpp: JSON records through a Pipe (py_records.hpp).
#include "bindings/python/src/py_records.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/python/src/convert.hpp"
#include "bindings/python/src/errors.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/record_reader.hpp"

namespace pipette::python {
namespace {

using data::Value;

// What a batch method gives for each record.
enum class Output : std::uint8_t {
  Value,  // the result as a Python value
  Json,   // the result's JSON text, as bytes (as `pipette --lines --json` writes it)
  Text,   // the result's text form, as bytes (as `pipette --lines` writes it)
};

Output parseOutput(std::string_view name) {
  if (name == "value") return Output::Value;
  if (name == "json") return Output::Json;
  if (name == "text") return Output::Text;
  PyErr_SetString(PyExc_ValueError, "output is 'value', 'json' or 'text'");
  throw py::error_already_set();
}

bool parseRaise(std::string_view errors) {
  if (errors == "raise") return true;
  if (errors == "return") return false;
  PyErr_SetString(PyExc_ValueError, "errors is 'raise' or 'return'");
  throw py::error_already_set();
}

// Ends an evaluation with a failure of the record, not of a command (no JSON form, no memory).
void failRecord(data::Evaluation& evaluation, data::Result failure) noexcept {
  evaluation.result = std::move(failure);
  evaluation.failedCommand = 0;
  evaluation.failedOffset = 0;
  evaluation.failedLength = 0;
}

// The bytes that Output::Json or Output::Text gives for a successful evaluation, into `text`; a
// result with no JSON form fails the record. Runs without the GIL.
void makeText(data::Evaluation& evaluation, Output output, std::string& text) noexcept {
  if (!evaluation.ok()) return;
  try {
    if (output == Output::Text) {
      text = data::to_string(evaluation.result.value());
      return;
    }
    data::Result json = data::WriteJSON(evaluation.result.value());
    if (!json.ok()) {
      failRecord(evaluation, std::move(json));
      return;
    }
    text = std::string(json.value().asString());
  } catch (const std::bad_alloc&) {
    failRecord(evaluation, data::Error{"out of memory", data::ErrorCode::OutOfMemory});
  }
}

// The Python object of one record's evaluation: the result (`text` for Output::Json and
// Output::Text), or an EvaluationError, with its warnings issued first. A failure in no command
// (a record that is no JSON object, a result with no JSON form) has the command 0.
py::object resultObject(const PyPipe& self, data::Evaluation& evaluation, Output output,
                        const std::string& text, std::optional<std::size_t> record) {
  py::object cause = takePythonCause(evaluation);
  const std::string& pipe = self.pipe.text();
  warnMissingKeys(pipe, evaluation.warnings, record);
  if (!evaluation.ok()) {
    return evaluationError(pipe, failureOf(evaluation), record, std::move(cause));
  }
  if (output != Output::Value) return py::bytes(text);
  return toPython(evaluation.result.value());
}

// The bytes of a record: bytes and str are read where they are (the object is kept alive by the
// caller); a bytearray or another buffer is copied into `copies`, since it may change.
std::string_view recordBytes(py::handle record, std::deque<std::string>& copies) {
  PyObject* o = record.ptr();
  if (PyBytes_Check(o)) {
    return {PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o))};
  }
  if (PyUnicode_Check(o)) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
    if (utf8 == nullptr) throw py::error_already_set();
    return {utf8, static_cast<std::size_t>(size)};
  }
  if (PyObject_CheckBuffer(o) != 0) {
    // A simple buffer: contiguous bytes (a strided memoryview is refused with BufferError).
    Py_buffer view;
    if (PyObject_GetBuffer(o, &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    const std::string_view bytes(static_cast<const char*>(view.buf),
                                 static_cast<std::size_t>(view.len));
    try {
      copies.emplace_back(bytes);
    } catch (...) {
      PyBuffer_Release(&view);
      throw;
    }
    PyBuffer_Release(&view);
    return copies.back();
  }
  PyErr_Format(PyExc_TypeError, "a record is bytes or str, not %s", Py_TYPE(o)->tp_name);
  throw py::error_already_set();
}

py::object evaluateJson(const PyPipe& self, const py::object& record) {
  std::deque<std::string> copies;
  const std::string_view bytes = recordBytes(record, copies);
  data::Evaluation evaluation = self.pipe.EvaluateJSON(bytes);
  py::object result = resultObject(self, evaluation, Output::Value, {}, std::nullopt);
  if (!evaluation.ok()) raiseEvaluationError(std::move(result));
  return result;
}

// How many records, and about how many bytes of them, a batch holds.
constexpr std::size_t kBatchRecords = 1024;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

// The records of a batch: views into Python objects it keeps, or into its own copies.
struct Batch {
  std::vector<py::object> keep;
  std::deque<std::string> copies;
  std::vector<std::string_view> records;
  std::vector<std::size_t> overlong;  // the records that are lines too long, kept as "" only
  std::size_t bytes = 0;

  void clear() {
    keep.clear();
    copies.clear();
    records.clear();
    overlong.clear();
    bytes = 0;
  }
};

// The longest line map_json_lines keeps, as `pipette --lines`: a longer one is dropped as it is
// read, and its record fails.
constexpr std::size_t kMaxLineSize = data::kMaxResultSize;

data::Evaluation overlongLine() {
  data::Evaluation failed;
  failed.result =
      data::Error{"line too long (more than " + std::to_string(kMaxLineSize) + " bytes)",
                  data::ErrorCode::ResultTooLarge};
  return failed;
}

// Where a batch's records come from: an iterable of records, or a binary file of JSON Lines.
class RecordSource {
 public:
  virtual ~RecordSource() = default;

  // Fills `batch` with the next records; false when there are none left. A Python exception
  // met while reading (the iterable's, the file's, a record that is neither bytes nor str) is
  // raised after the records read before it have had their batch. REQUIRES the GIL.
  bool next(Batch& batch) {
    if (deferred_) {
      py::error_already_set failure = std::move(*deferred_);
      deferred_.reset();
      throw failure;
    }
    try {
      return fill(batch);
    } catch (py::error_already_set& failure) {
      if (batch.records.empty()) throw;
      deferred_.emplace(std::move(failure));
      return true;
    }
  }

 private:
  virtual bool fill(Batch& batch) = 0;
  std::optional<py::error_already_set> deferred_;
};

class IterableSource final : public RecordSource {
 public:
  explicit IterableSource(const py::object& records) : iterator_(py::iter(records)) {}

 private:
  bool fill(Batch& batch) final {
    while (batch.records.size() < kBatchRecords && batch.bytes < kBatchBytes) {
      PyObject* next = PyIter_Next(iterator_.ptr());
      if (next == nullptr) {
        if (PyErr_Occurred() != nullptr) throw py::error_already_set();
        break;
      }
      py::object record = py::reinterpret_steal<py::object>(next);
      const std::string_view bytes = recordBytes(record, batch.copies);
      batch.records.push_back(bytes);
      batch.bytes += bytes.size();
      batch.keep.push_back(std::move(record));
    }
    return !batch.records.empty();
  }

 private:
  py::iterator iterator_;
};

// Lines of nothing but spaces, tabs and carriage returns are no records.
bool blank(std::string_view line) noexcept {
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

class LinesSource final : public RecordSource {
 public:
  explicit LinesSource(const py::object& file) : read_(file.attr("read")) {}

 private:
  bool fill(Batch& batch) final {
    while (batch.records.empty() && !ended_) readChunk(batch);
    return !batch.records.empty();
  }

  static constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

  void readChunk(Batch& batch) {
    py::object chunk = read_(kChunkBytes);
    if (!PyBytes_Check(chunk.ptr())) {
      PyErr_Format(PyExc_TypeError,
                   "map_json_lines reads a binary file (read() gave %s, not bytes)",
                   Py_TYPE(chunk.ptr())->tp_name);
      throw py::error_already_set();
    }
    const std::string_view bytes(PyBytes_AS_STRING(chunk.ptr()),
                                 static_cast<std::size_t>(PyBytes_GET_SIZE(chunk.ptr())));
    if (bytes.empty()) {
      ended_ = true;
      if (dropping_) {
        addOverlong(batch);
      } else if (!carry_.empty()) {
        addLine(batch, batch.copies.emplace_back(std::move(carry_)));
      }
      carry_.clear();
      return;
    }
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
         end = bytes.find('\n', start)) {
      const std::string_view rest = bytes.substr(start, end - start);
      if (dropping_ || carry_.size() + rest.size() > kMaxLineSize) {
        addOverlong(batch);
      } else if (!carry_.empty()) {
        carry_.append(rest);
        addLine(batch, batch.copies.emplace_back(std::move(carry_)));
        carry_.clear();
      } else {
        addLine(batch, rest);
      }
      start = end + 1;
    }
    // The start of a line that a later chunk ends; one past the limit is not kept.
    const std::string_view rest = bytes.substr(start);
    if (!dropping_ && carry_.size() + rest.size() > kMaxLineSize) {
      dropping_ = true;
      carry_ = std::string();
    }
    if (!dropping_) carry_.append(rest);
    batch.keep.push_back(std::move(chunk));
  }

  static void addLine(Batch& batch, std::string_view line) {
    if (blank(line)) return;
    if (line.size() > kMaxLineSize) {
      addOverlongRecord(batch);
      return;
    }
    batch.records.push_back(line);
    batch.bytes += line.size();
  }

  // The line being read is too long: its record fails, and the rest of it is skipped.
  void addOverlong(Batch& batch) {
    addOverlongRecord(batch);
    dropping_ = false;
    carry_ = std::string();
  }

  static void addOverlongRecord(Batch& batch) {
    batch.overlong.push_back(batch.records.size());
    batch.records.emplace_back();
  }

  py::object read_;
  std::string carry_;      // the start of a line that the next chunk ends
  bool dropping_ = false;  // the line being read is too long: its bytes are skipped
  bool ended_ = false;
};

// The batches of results behind map_json and map_json_lines (pipette/__init__.py makes them a
// generator of results).
class RecordBatches {
 public:
  RecordBatches(py::object pipe, std::unique_ptr<RecordSource> source, Output output, bool raise)
      : pipeObject_(std::move(pipe)),
        self_(pipeObject_.cast<const PyPipe&>()),
        source_(std::move(source)),
        output_(output),
        raise_(raise) {}

  // The results of the next batch, in order, or None when the records are done. With errors
  // "raise", a batch ends before the first failed record, and the call after it raises that
  // record's EvaluationError; nothing is read after it.
  py::object next() {
    if (busy_) {
      PyErr_SetString(PyExc_ValueError, "the records are already being read in another thread");
      throw py::error_already_set();
    }
    if (failure_) {
      done_ = true;
      raiseEvaluationError(std::exchange(failure_, py::object()));
    }
    // A batch runs without looking at signals: Ctrl-C is seen between batches.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    while (!done_) {
      py::list results = fillBatch();
      if (PyList_GET_SIZE(results.ptr()) > 0) return results;
      if (failure_) {
        done_ = true;
        raiseEvaluationError(std::exchange(failure_, py::object()));
      }
    }
    return py::none();
  }

 private:
  py::list fillBatch() {
    busy_ = true;
    struct Idle {
      bool& busy;
      ~Idle() { busy = false; }
    } idle{busy_};
    batch_.clear();
    py::list results;
    if (!source_->next(batch_)) {
      done_ = true;
      return results;
    }
    {
      // One release of the GIL for the whole batch; the last batch's values are freed here too,
      // but for its short strings, whose buffers the new results are written into.
      const py::gil_scoped_release released;
      const std::size_t count = batch_.records.size();
      for (data::Evaluation& evaluation : evaluations_) {
        if (!worthKeeping(evaluation.result)) evaluation = data::Evaluation();
      }
      evaluations_.resize(count);
      self_.pipe.EvaluateJSONBatch(batch_.records, evaluations_, &reader_);
      for (const std::size_t i : batch_.overlong) evaluations_[i] = overlongLine();
      texts_.clear();
      texts_.resize(count);
      if (output_ != Output::Value) {
        for (std::size_t i = 0; i < count; ++i) makeText(evaluations_[i], output_, texts_[i]);
      }
    }
    results = py::list(static_cast<Py_ssize_t>(evaluations_.size()));
    std::size_t made = 0;
    for (; made < evaluations_.size(); ++made) {
      data::Evaluation& evaluation = evaluations_[made];
      py::object result = resultObject(self_, evaluation, output_, texts_[made], position_ + made);
      if (raise_ && !evaluation.ok()) {
        failure_ = std::move(result);
        done_ = true;
        break;
      }
      PyList_SET_ITEM(results.ptr(), static_cast<Py_ssize_t>(made), result.release().ptr());
    }
    if (made < evaluations_.size() &&
        PyList_SetSlice(results.ptr(), static_cast<Py_ssize_t>(made),
                        static_cast<Py_ssize_t>(evaluations_.size()), nullptr) != 0) {
      throw py::error_already_set();
    }
    position_ += evaluations_.size();
    // The Python exceptions of the records after a failure that ends the batches go with the GIL.
    for (data::Evaluation& evaluation : evaluations_) evaluation.exception = nullptr;
    batch_.clear();
    return results;
  }

  // Whether a result from the last batch is kept for its evaluation's place in the next: a string
  // of at most 64 KiB, whose buffer serves the next result there. A value of another kind may hold
  // part of a record; a long text, more than a batch should keep.
  static bool worthKeeping(const data::Result& result) noexcept {
    constexpr std::size_t kKeptText = 64 * 1024;
    return result.ok() && result.value().isString() &&
           result.value().asString().size() <= kKeptText;
  }

  py::object pipeObject_;  // keeps self_ alive
  const PyPipe& self_;
  std::unique_ptr<RecordSource> source_;
  Output output_;
  bool raise_;
  Batch batch_;
  data::RecordReader reader_;  // used by one thread at a time (busy_)
  std::vector<data::Evaluation> evaluations_;
  std::vector<std::string> texts_;  // Output::Json and Output::Text: each result's bytes
  py::object failure_;              // the EvaluationError to raise next, with errors "raise"
  std::size_t position_ = 0;
  bool done_ = false;
  bool busy_ = false;
};

}  // namespace

void bindRecordMethods(py::module_& module, py::class_<PyPipe>& pipe) {
  py::class_<RecordBatches>(module, "RecordBatches",
                            "The batches of results behind map_json and map_json_lines.")
      .def("next", &RecordBatches::next);

  pipe.def("evaluate_json", &evaluateJson, py::arg("record"), R"doc(
Evaluates the pipe over one JSON object, `record` (bytes or str), read as `pipette --lines` reads
a record. Returns the result; raises EvaluationError when the record is not a JSON object
(command 0) or the evaluation fails.
)doc")
      .def(
          "_json_batches",
          [](py::object self, const py::object& records, const std::string& output,
             const std::string& errors) {
            return std::make_unique<RecordBatches>(std::move(self),
                                                   std::make_unique<IterableSource>(records),
                                                   parseOutput(output), parseRaise(errors));
          },
          py::arg("records"), py::arg("output"), py::arg("errors"))
      .def(
          "_json_lines_batches",
          [](py::object self, const py::object& file, const std::string& output,
             const std::string& errors) {
            return std::make_unique<RecordBatches>(std::move(self),
                                                   std::make_unique<LinesSource>(file),
                                                   parseOutput(output), parseRaise(errors));
          },
          py::arg("file"), py::arg("output"), py::arg("errors"));
}

}  // namespace pipette::python
