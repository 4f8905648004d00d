// errors.hpp: pipette's diagnostics as Python exceptions and warnings.
//
// The exception and warning classes are those of pipette._errors (Python); this file makes their
// instances from the library's diagnostics, with every place converted from bytes of the pipe's
// UTF-8 text to characters of its str.
//
// A Python command's exception reaches the caller through the evaluation: the command throws it
// as a PythonError, and the code that evaluated the pipe raises EvaluationError from it.
//
// Every function here REQUIRES the GIL unless it says otherwise.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pipette/data/pipe.hpp"

namespace pipette::python {

namespace py = pybind11;

// Imports pipette._errors; called once when the module loads.
void loadErrorClasses();

// The number of characters in the first `byteOffset` bytes of the UTF-8 `text`.
[[nodiscard]] std::size_t characterOffset(std::string_view text, std::size_t byteOffset) noexcept;

// Byte offsets of one UTF-8 text as character offsets, each counted on from the one asked before
// (forwards or backwards), so that the places of a list of diagnostics, which come in the order
// of the text, cost one pass over it rather than one each. Needs no GIL. The text must outlive
// it.
class CharacterOffsets {
 public:
  explicit CharacterOffsets(std::string_view text) noexcept : text_(text) {}
  // The number of characters in the first `byteOffset` bytes (all of them, past the end).
  [[nodiscard]] std::size_t operator()(std::size_t byteOffset) noexcept;
  [[nodiscard]] std::string_view text() const noexcept { return text_; }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;        // the offset asked last
  std::size_t characters_ = 0;  // the characters before it
};

// The pipette.Diagnostic of `d`, a diagnostic of the text of `characters`.
[[nodiscard]] py::object diagnosticObject(CharacterOffsets& characters, const data::Diagnostic& d);

// Raises PipeError for a pipe that did not compile.
[[noreturn]] void raisePipeError(std::string_view pipe,
                                 std::span<const data::Diagnostic> diagnostics);

// Issues a PipeWarning for each compile warning of `pipe`.
void warnCompileWarnings(const data::Pipe& pipe);

// An EvaluationError for a failed evaluation of `pipe`: `error` is the failure as a diagnostic
// (its command 0 when the failure is not a command's, the record's or the call's), `cause` a
// Python command's exception or a null object, `record` the record's position in a batch or none.
[[nodiscard]] py::object evaluationError(std::string_view pipe, const data::Diagnostic& error,
                                         std::optional<std::size_t> record, py::object cause);

// Raises `error` (an EvaluationError from evaluationError). An exception of a Python command
// that is no Exception (KeyboardInterrupt, SystemExit) is raised as itself instead.
[[noreturn]] void raiseEvaluationError(py::object error);

// Issues a MissingKeyWarning for each failed lookup; raises when the warnings filter makes one an
// error.
void warnMissingKeys(std::string_view pipe, std::span<const data::Diagnostic> warnings,
                     std::optional<std::size_t> record);

// A Python exception carried through the library as a C++ exception. A Python command that
// fails throws it; the evaluation keeps it (Evaluation::exception, with the error "WORD failed:
// WHAT"), and the code that evaluated the pipe raises EvaluationError from the Python exception.
// Copies share the one reference, which the last copy drops with the GIL taken, on whatever
// thread it goes (nothing is dropped once the interpreter is shutting down).
class PythonError final : public std::exception {
 public:
  // The current Python error indicator's exception, which it clears. REQUIRES the GIL.
  PythonError();
  [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }
  // The exception (a new reference). REQUIRES the GIL.
  [[nodiscard]] py::object exception() const;

 private:
  std::shared_ptr<PyObject> exception_;
  std::string what_;  // "TYPE: TEXT", TEXT cut after 1,024 bytes
};

// The Python exception that a Python command's failure left on `evaluation`, or a null object;
// clears Evaluation::exception. REQUIRES the GIL.
[[nodiscard]] py::object takePythonCause(data::Evaluation& evaluation);

// True once the interpreter has begun to shut down.
[[nodiscard]] bool interpreterFinalizing() noexcept;

}  // namespace pipette::python
