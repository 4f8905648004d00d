// module.cpp: the extension module pipette._pipette, which the package pipette re-exports.
#include <pybind11/pybind11.h>

#include "bindings/python/src/errors.hpp"
#include "bindings/python/src/py_commands.hpp"
#include "bindings/python/src/py_pipe.hpp"
#include "bindings/python/src/py_records.hpp"

// Loads the exception classes before anything that may raise them is registered, then registers
// Commands and Pipe, and passes the Pipe class on to bindRecordMethods, so it must be bound first.
PYBIND11_MODULE(_pipette, module) {
  module.doc() = "pipette's compiled pipes, command sets and conversions (see the package pipette)";
  pipette::python::loadErrorClasses();
  pipette::python::bindCommands(module);
  auto pipe = pipette::python::bindPipe(module);
  pipette::python::bindRecordMethods(module, pipe);
}
