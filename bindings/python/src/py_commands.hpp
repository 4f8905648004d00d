// py_commands.hpp: pipette.Commands, a command set with Python callables as commands.
//
// A Commands object starts as the built-in commands; define() adds a command whose function is
// a Python callable, under the rules of the C++ Commands::Define (commands.hpp). The callable is
// called with the GIL taken, from whichever thread evaluates the pipe, as
// function(current, *arguments), with the current value and the arguments as Python values
// (convert.hpp); what it returns becomes the command's value. An exception it raises ends the
// evaluation and reaches the caller as the cause of EvaluationError. The callable is released with
// the GIL taken, whatever thread drops the last pipe that uses it.
//
// A Commands object remembers its definitions in order, so that it pickles when its callables do
// (module-level functions do; lambdas do not).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "pipette/data/commands.hpp"

namespace pipette::python {

namespace py = pybind11;

struct PyCommands {
  data::Commands commands;
  // One tuple (words, function, kinds, arguments, summary) per definition, in order.
  py::list definitions;
  // The named set the definitions were made on: "builtin" or "extras" (Commands::Named).
  std::string base = "builtin";
};

// Registers Commands and Argument's use in `module`.
void bindCommands(py::module_& module);

}  // namespace pipette::python
