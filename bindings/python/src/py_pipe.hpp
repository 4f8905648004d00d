// py_pipe.hpp: pipette.Pipe, pipette.compile and pipette.transform.
//
// A Pipe is a compiled pipe (pipette/data/pipe.hpp): immutable, evaluated from any number of
// threads. evaluate() keeps the GIL (releasing it for one record costs more than evaluating
// it); the batch methods (py_records.hpp) release it once per batch.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>

#include "pipette/data/pipe.hpp"

namespace pipette::python {

namespace py = pybind11;

struct PyPipe {
  data::Pipe pipe;
  // The Commands it was compiled against, as they were then (a copy), or None for the built-in
  // commands.
  py::object commands;
  // The key of a leading `index:KEY` as a str, or a null object.
  py::object leadingKey;
};

// A failed evaluation's error as a diagnostic (command 0 when it failed in no one command).
[[nodiscard]] data::Diagnostic failureOf(const data::Evaluation& evaluation);

// The Python result of an evaluation: its value; raises EvaluationError when it failed, and
// issues its failed lookups as MissingKeyWarning first.
[[nodiscard]] py::object finishEvaluation(const PyPipe& self, data::Evaluation& evaluation);

// Registers compile, transform and Pipe in `module`; returns the Pipe class for the record
// methods (py_records.hpp).
py::class_<PyPipe> bindPipe(py::module_& module);

}  // namespace pipette::python
