// errors.hpp: pipette's diagnostics as Python exceptions and warnings.
//
// The exception and warning classes are those of pipette._errors (Python); this file makes their
// instances from the library's diagnostics, with every place converted from bytes of the pipe's
// UTF-8 text to characters of its str.
//
// A Python command's exception reaches the caller through a per-thread slot: the command stores
// it there when it fails (PendingException), and the code that evaluated the pipe takes it right
// after the evaluation, on the same thread, and raises EvaluationError from it.
//
// Every function here REQUIRES the GIL, except those of PendingException, which only move a
// pointer.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "pipette/data/pipe.hpp"

namespace pipette::python {

namespace py = pybind11;

// Imports pipette._errors; called once when the module loads.
void loadErrorClasses();

// The number of characters in the first `byteOffset` bytes of the UTF-8 `text`.
[[nodiscard]] std::size_t characterOffset(std::string_view text, std::size_t byteOffset) noexcept;

// The pipette.Diagnostic of `d`, a diagnostic of `pipe`.
[[nodiscard]] py::object diagnosticObject(std::string_view pipe, const data::Diagnostic& d);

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

// The exception a Python command raised on this thread, kept until the evaluation that called
// the command is over.
class PendingException {
 public:
  // Keeps the exception of the current Python error indicator (and clears the indicator).
  // REQUIRES the GIL.
  static void keepCurrent();
  // The kept exception, still kept (a null handle when there is none).
  [[nodiscard]] static py::handle peek() noexcept;
  // Takes the kept exception (a null object when there is none). REQUIRES the GIL.
  [[nodiscard]] static py::object take();
  // Takes the kept exception as an owned reference, or null; needs no GIL (the reference is handed
  // over, not counted).
  [[nodiscard]] static PyObject* takeOwned() noexcept;
  // Drops any kept exception. REQUIRES the GIL.
  static void clear();
};

}  // namespace pipette::python
