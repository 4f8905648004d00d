// errors.cpp: pipette's diagnostics as Python exceptions and warnings (errors.hpp).
#include "bindings/python/src/errors.hpp"

#include "bindings/python/src/convert.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace pipette::python {
namespace {

// The classes of pipette._errors, kept for the life of the process (never released: they may be
// used until the interpreter ends).
struct ErrorClasses {
  // A py::handle does not count references; each holds the one that loadErrorClasses released into
  // it and is null before that.
  py::handle fix;
  py::handle diagnostic;
  py::handle pipeError;
  py::handle evaluationError;
  py::handle pipeWarning;
  py::handle missingKeyWarning;
};

// Callers rely on loadErrorClasses having run: until then the handles are null and cannot be
// called.
ErrorClasses& classes() {
  static ErrorClasses kept;
  return kept;
}

// Counted in characters, as Python indexes a str, whereas the spans of data::Diagnostic are in
// bytes.
struct Span {
  std::size_t offset;
  std::size_t length;
};

// A byte span of `text` in characters.
Span characterSpan(CharacterOffsets& characters, std::size_t offset, std::size_t length) {
  // Offset and length are both cut to the text, and the length is compared with what remains, so
  // that offset + length cannot overflow. In "é | x" the byte span (5, 1) of x becomes the
  // character span (4, 1), since é takes two bytes.
  offset = std::min(offset, characters.text().size());
  const std::size_t begin = characters(offset);
  const std::size_t end = characters(offset + std::min(length, characters.text().size() - offset));
  return {begin, end - begin};
}

}  // namespace

// Takes the caller's CharacterOffsets so that a run of diagnostics over one pipe shares its
// position instead of counting from the start each time. The arguments are passed by position and
// must keep the order of the Python classes' parameters.
py::object diagnosticObject(CharacterOffsets& characters, const data::Diagnostic& d) {
  const Span span = characterSpan(characters, d.offset, d.length);
  py::object fix = py::none();
  if (d.fix) {
    // The fix has a span of its own, which may lie before the diagnostic's; the counter can move
    // backwards for it.
    const Span fixSpan = characterSpan(characters, d.fix->offset, d.fix->length);
    fix = classes().fix(fixSpan.offset, fixSpan.length, stringToPython(d.fix->replacement));
  }
  return classes().diagnostic(std::string(data::to_string(d.severity)), d.message, span.offset,
                              span.length, d.command, fix, data::to_string(d.code));
}

// Has to run before any other function here that builds an exception or warning. A class missing
// from the module raises at once, at loading.
void loadErrorClasses() {
  const py::module_ errors = py::module_::import("pipette._errors");
  ErrorClasses& kept = classes();
  kept.fix = py::object(errors.attr("Fix")).release();
  kept.diagnostic = py::object(errors.attr("Diagnostic")).release();
  kept.pipeError = py::object(errors.attr("PipeError")).release();
  kept.evaluationError = py::object(errors.attr("EvaluationError")).release();
  kept.pipeWarning = py::object(errors.attr("PipeWarning")).release();
  kept.missingKeyWarning = py::object(errors.attr("MissingKeyWarning")).release();
}

// Counts from the start of the text on each call; for several offsets in one text a kept
// CharacterOffsets does less work.
std::size_t characterOffset(std::string_view text, std::size_t byteOffset) noexcept {
  return CharacterOffsets(text)(byteOffset);
}

// Keeps characters_ equal to the number of characters that begin before byte_, and moves from the
// last position, so the cost is the distance between calls. In "aé", offset 3 gives 2; going back
// to 1 passes a continuation byte, then the first byte of é, and gives 1. An offset inside a
// character counts that character.
std::size_t CharacterOffsets::operator()(std::size_t byteOffset) noexcept {
  byteOffset = std::min(byteOffset, text_.size());
  // Every byte but a continuation byte (10xxxxxx) begins a character.
  const auto begins = [this](std::size_t i) {
    return (static_cast<unsigned char>(text_[i]) & 0xC0U) != 0x80U;
  };
  // At most one of the two loops runs. The backward one tests byte_ - 1, the byte it is about to
  // leave.
  for (; byte_ < byteOffset; ++byte_) characters_ += begins(byte_) ? 1 : 0;
  for (; byte_ > byteOffset; --byte_) characters_ -= begins(byte_ - 1) ? 1 : 0;
  return characters_;
}

void raisePipeError(std::string_view pipe, std::span<const data::Diagnostic> diagnostics) {
  py::list objects;
  CharacterOffsets characters(pipe);
  for (const data::Diagnostic& d : diagnostics) objects.append(diagnosticObject(characters, d));
  // The fixes of all the diagnostics are applied together, giving one corrected pipe.
  const data::Result fixed = data::ApplyFixes(pipe, diagnostics);
  bool anyFix = false;
  // With no fix at all, or when applying them fails, the exception carries None and not a pipe
  // that was never corrected.
  for (const data::Diagnostic& d : diagnostics) anyFix = anyFix || d.fix.has_value();
  const py::object fixedPipe =
      anyFix && fixed.ok() ? stringToPython(fixed.value().asString()) : py::none();
  const py::object error = classes().pipeError(std::string(pipe), objects, fixedPipe);
  PyErr_SetObject(classes().pipeError.ptr(), error.ptr());
  throw py::error_already_set();
}

// When a warnings filter turns the warning into an error, warn raises; the exception leaves the
// loop and the remaining warnings are not issued.
void warnCompileWarnings(const data::Pipe& pipe) {
  CharacterOffsets characters(pipe.text());
  for (const data::Diagnostic& d : pipe.warnings()) {
    const py::object warning = classes().pipeWarning(pipe.text(), diagnosticObject(characters, d));
    // warnings.warn from C code: stack level 1 is the Python code that called compile.
    py::module_::import("warnings").attr("warn")(warning, py::arg("stacklevel") = 1);
  }
}

// Builds the exception and returns it without raising; raiseEvaluationError does that. The record
// becomes None when there is no record number, and an empty cause leaves the exception without
// one.
py::object evaluationError(std::string_view pipe, const data::Diagnostic& error,
                           std::optional<std::size_t> record, py::object cause) {
  CharacterOffsets characters(pipe);
  // Command 0 means that the error belongs to no command, so there is no place in the pipe to
  // show.
  const Span span =
      error.command != 0 ? characterSpan(characters, error.offset, error.length) : Span{0, 0};
  py::object exception = classes().evaluationError(
      error.message, std::string(pipe), error.command, span.offset, span.length,
      record ? py::cast(*record) : py::none(), data::to_string(error.code));
  if (cause) {
    // As `raise EvaluationError(...) from cause`.
    PyException_SetCause(exception.ptr(), cause.release().ptr());
  }
  return exception;
}

// Raises the error, or its cause in its place when that is no Exception: a KeyboardInterrupt or
// SystemExit from a Python command must not be hidden inside an error that an `except Exception`
// would catch.
void raiseEvaluationError(py::object error) {
  PyObject* cause = PyException_GetCause(error.ptr());
  if (cause != nullptr) {
    // PyException_GetCause returns a new reference, which this releases on either way out.
    const py::object owned = py::reinterpret_steal<py::object>(cause);
    if (!PyObject_IsInstance(cause, PyExc_Exception)) {
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(cause)), cause);
      throw py::error_already_set();
    }
  }
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

void warnMissingKeys(std::string_view pipe, std::span<const data::Diagnostic> warnings,
                     std::optional<std::size_t> record) {
  // The usual case leaves before any Python object is made.
  if (warnings.empty()) return;
  // Looked up once and never released, like the error classes, since this may run for each record
  // of a batch.
  static const py::handle warn = py::object(py::module_::import("warnings").attr("warn")).release();
  CharacterOffsets characters(pipe);
  for (const data::Diagnostic& d : warnings) {
    const Span span = characterSpan(characters, d.offset, d.length);
    const py::object warning = classes().missingKeyWarning(
        d.message, std::string(pipe), d.command, span.offset, span.length,
        record ? py::cast(*record) : py::none(), data::to_string(d.code));
    // From C code, stack level 1 is the Python code that called it; in a batch that is the
    // generator of pipette/__init__.py, and 2 the code that iterates over it.
    warn(warning, py::arg("stacklevel") = record ? 2 : 1);
  }
}

bool interpreterFinalizing() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
  // The public name exists from Python 3.13; older versions offer only the underscored one.
  return Py_IsFinalizing() != 0;
#else
  return _Py_IsFinalizing() != 0;
#endif
}

namespace {

// In bytes of UTF-8, not in characters.
constexpr std::size_t kMessageLimit = 1024;

// The exception of the current Python error indicator, which it clears.
PyObject* fetchException() {
#if PY_VERSION_HEX >= 0x030C0000
  // Already a normalized exception that carries its traceback, as a new reference; null when no
  // error is set.
  return PyErr_GetRaisedException();
#else
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // The older interface may hand over a bare class and arguments; this makes value a real
  // exception instance.
  PyErr_NormalizeException(&type, &value, &traceback);
  // Only value is returned, so the traceback must be attached to it before the separate reference
  // is dropped.
  if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return value;
#endif
}

// "TYPE: TEXT", TEXT cut as messages cut a long value ("TYPE" alone for an empty TEXT).
std::string describe(PyObject* exception) {
  std::string text;
  // Runs the exception's own __str__, which may raise; that error is cleared below, and a
  // placeholder stands for the text.
  PyObject* str = PyObject_Str(exception);
  Py_ssize_t size = 0;
  const char* utf8 = str != nullptr ? PyUnicode_AsUTF8AndSize(str, &size) : nullptr;
  if (utf8 != nullptr) {
    text.assign(utf8, static_cast<std::size_t>(size));
  } else {
    PyErr_Clear();
    text = "<unprintable>";
  }
  Py_XDECREF(str);
  if (text.size() > kMessageLimit) {
    // text[cut] is the first byte dropped. While it continues a character the cut moves back: with
    // a two-byte character at bytes 1023 and 1024, the cut goes from 1024 to 1023, and no half
    // character remains.
    std::size_t cut = kMessageLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
    // The size is read before the assignment, so it is that of the full text.
    text = text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
  }
  std::string what = Py_TYPE(exception)->tp_name;
  if (!text.empty()) what += ": " + text;
  return what;
}

// The deleter of PythonError's pointer: the last copy may die on a thread without the GIL, so it
// is acquired here. Once the interpreter is ending or gone, the reference is left alone, because
// taking the GIL is no longer possible.
void dropWithGil(PyObject* object) noexcept {
  if (object == nullptr || Py_IsInitialized() == 0 || interpreterFinalizing()) return;
  const py::gil_scoped_acquire gil;
  Py_DECREF(object);
}

}  // namespace

// REQUIRES the GIL; takes over the pending Python error and leaves the indicator clear.
PythonError::PythonError() {
  PyObject* exception = fetchException();
  if (exception == nullptr) {
    // Makes sure there is an exception to describe and hold even when the command set none.
    PyErr_SetString(PyExc_SystemError, "a Python command failed without an exception");
    exception = fetchException();
  }
  // The text is made now, while the GIL is held, because it calls into Python.
  what_ = describe(exception);
  // Copies of the C++ exception share this one Python reference, so copying touches only the
  // shared_ptr's count and needs no GIL.
  exception_ = std::shared_ptr<PyObject>(exception, &dropWithGil);
}

py::object PythonError::exception() const {
  return py::reinterpret_borrow<py::object>(exception_.get());
}

// Moves the exception out of the evaluation, so a second call finds nothing. An empty object means
// no Python cause, which evaluationError accepts as such.
py::object takePythonCause(data::Evaluation& evaluation) {
  const std::exception_ptr kept = std::exchange(evaluation.exception, nullptr);
  if (!kept) return py::object();
  try {
    // An exception_ptr shows its type only by being thrown again and caught.
    std::rethrow_exception(kept);
  } catch (const PythonError& failure) {
    // The returned object has its own reference and outlives the C++ exception.
    return failure.exception();
  } catch (...) {
    // Another C++ exception of a caller's code: its message is the error's already.
  }
  return py::object();
}

}  // namespace pipette::python
