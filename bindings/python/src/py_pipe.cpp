// py_pipe.cpp: pipette.Pipe, pipette.compile and pipette.transform (py_pipe.hpp).
#include "bindings/python/src/py_pipe.hpp"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "bindings/python/src/convert.hpp"
#include "bindings/python/src/errors.hpp"
#include "bindings/python/src/py_commands.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::python {
namespace {

using data::Value;

// Compiles against the given set, or the built-in commands for None. The Pipe returned carries
// everything evaluate() needs, including the key of a leading index as a ready-made str.
PyPipe compile(const std::string& text, const py::object& commands) {
  const PyCommands* set = nullptr;
  // Points into the caller's Python object without copying it; `commands` keeps that object alive
  // for the whole call. An object that is not a Commands makes the cast throw.
  if (!commands.is_none()) set = &commands.cast<const PyCommands&>();
  data::Compilation compiled =
      set != nullptr ? data::Compile(text, set->commands) : data::Compile(text);
  // raisePipeError does not return, so compiled.pipe is read below only when compiling succeeded.
  if (!compiled.ok()) raisePipeError(text, compiled.diagnostics);
  // Starts with None for the command set and a null leadingKey, which evaluate() takes to mean
  // that the pipe has no leading index.
  PyPipe made{std::move(*compiled.pipe), py::none(), py::object()};
  if (set != nullptr) {
    // A copy: defining more commands in the caller's set later leaves this pipe's set as it is.
    made.commands = py::cast(PyCommands{set->commands, py::list(set->definitions), set->base});
  }
  // Converted once here, so that each evaluation can look the member up without making a new str.
  if (const auto key = made.pipe.leadingIndexKey()) made.leadingKey = stringToPython(*key);
  warnCompileWarnings(made.pipe);
  return made;
}

// The member of a mapping under the str `key`, or null when it has none. A dict is read
// directly; another mapping through its __getitem__.
py::object member(py::handle mapping, py::handle key) {
  // This holds for subclasses of dict too, so an overridden __getitem__ or the __missing__ of a
  // defaultdict is not called for them.
  if (PyDict_Check(mapping.ptr())) {
    PyObject* found = PyDict_GetItemWithError(mapping.ptr(), key.ptr());
    // Null alone means that the key is absent; null with the error indicator set means that
    // hashing or comparing failed, which must not pass for a missing key.
    if (found == nullptr && PyErr_Occurred() != nullptr) throw py::error_already_set();
    // PyDict_GetItemWithError lends its reference, so one is added here, whereas PyObject_GetItem
    // below returns a new one that is taken over. Either way null becomes a null object.
    return py::reinterpret_borrow<py::object>(found);
  }
  PyObject* found = PyObject_GetItem(mapping.ptr(), key.ptr());
  if (found == nullptr) {
    // Only KeyError means absent; any other exception of the mapping goes to the caller. The
    // KeyError is cleared because an indicator left set would disturb later Python calls.
    if (!PyErr_ExceptionMatches(PyExc_KeyError)) throw py::error_already_set();
    PyErr_Clear();
  }
  return py::reinterpret_steal<py::object>(found);
}

// Chooses the cheapest way to supply the data: nothing for None, one member for a mapping when the
// pipe has a leading key, and the whole object otherwise. All three end in finishEvaluation.
py::object evaluate(const PyPipe& self, const py::object& dataset) {
  data::Evaluation evaluation;
  if (dataset.is_none()) {
    evaluation = self.pipe.Evaluate();
  } else if (self.leadingKey && isMapping(dataset)) {
    // Only the member that the leading index reads is converted.
    const py::object found = member(dataset, self.leadingKey);
    if (found) {
      const Value value = toValue(found, 2);
      // `value` is passed by address and so must outlive the call.
      evaluation = self.pipe.EvaluateMember(&value);
    } else {
      // A null pointer says that the member is missing, which differs from a member that is None:
      // for index:name, {} comes here, while {"name": None} passes the address of a converted
      // value.
      evaluation = self.pipe.EvaluateMember(nullptr);
    }
  } else {
    // Also taken by a mapping when the pipe has no leading key, and by a value that is no mapping
    // even when it has one.
    evaluation = self.pipe.Evaluate(toDataset(dataset));
  }
  return finishEvaluation(self, evaluation);
}

// The Pipe of a Pipe object.
const PyPipe& pipeOf(PyObject* self) {
  // Reads pybind11's own instance layout with no type check, so `self` must be a Pipe. The method
  // descriptor made in bindPipe checks that before it calls evaluateMethod.
  auto* instance = reinterpret_cast<py::detail::instance*>(self);
  const py::detail::value_and_holder holder = instance->get_value_and_holder();
  // An instance made by Pipe.__new__ alone holds no PyPipe; without this test the value pointer
  // would be followed to nothing.
  if (!holder.holder_constructed()) {
    PyErr_SetString(PyExc_TypeError, "a Pipe is made by pipette.compile()");
    throw py::error_already_set();
  }
  return *holder.value_ptr<PyPipe>();
}

// Pipe.evaluate as a plain CPython method (vectorcall): the general binding's argument handling
// costs about a third of a short evaluation.
PyObject* evaluateMethod(PyObject* self, PyObject* const* args, Py_ssize_t count,
                         PyObject* keywords) noexcept {
  // CPython calls this function directly and a C++ exception must not pass through it, so each
  // handler sets the error indicator and null is returned.
  try {
    // `count` covers the positional arguments only; `keywords` is a tuple of names, or null, and
    // their values follow the positional ones in `args`.
    const Py_ssize_t keywordCount = keywords != nullptr ? PyTuple_GET_SIZE(keywords) : 0;
    if (count + keywordCount > 1 ||
        (keywordCount == 1 &&
         PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(keywords, 0), "data") != 0)) {
      PyErr_SetString(PyExc_TypeError, "evaluate() takes one argument, data");
      return nullptr;
    }
    // Both forms put the value in args[0]: evaluate(x) has count 1 and no keyword,
    // evaluate(data=x) has count 0 and one keyword. With evaluate(x, data=y) the sum is 2, which
    // was refused above.
    const py::object data =
        py::reinterpret_borrow<py::object>(count + keywordCount == 1 ? args[0] : Py_None);
    // release() hands the result's reference to the interpreter, which expects to own it.
    return evaluate(pipeOf(self), data).release().ptr();
  } catch (py::error_already_set& failure) {
    // Caught before std::exception, from which error_already_set derives, so that the Python
    // exception keeps its type instead of becoming a RuntimeError.
    failure.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& failure) {
    PyErr_SetString(PyExc_RuntimeError, failure.what());
  }
  return nullptr;
}

// The signature line, the `--` and the empty line are the form from which CPython makes
// __text_signature__, so help() and inspect can show the parameters. The name there must match the
// method's.
constexpr const char* kEvaluateDoc = R"doc(evaluate($self, /, data=None)
--

Evaluates the pipe over `data`: a dict or any other mapping (only the members the pipe reads are
converted when it begins with index), None for the empty dataset, or any other value, which is
then the pipe's first current value. Returns the result; raises EvaluationError when the
evaluation fails, TypeError, ValueError or OverflowError for data that has no pipette value.
)doc";

py::object transform(const std::string& text, const py::object& dataset) {
  // Stricter than evaluate(), which takes any value as the first current value: here the dataset
  // must be a map, because the transformer is built from anyMapPtr().
  if (!dataset.is_none() && !isMapping(dataset)) {
    PyErr_SetString(PyExc_TypeError, "transform's dataset is a mapping or None");
    throw py::error_already_set();
  }
  const Value map = toDataset(dataset);
  data::Transformer transformer = data::NewTransformer(map.anyMapPtr());
  data::Result result = transformer.Transform(text);
  std::vector<data::Diagnostic> lookups;
  // The transformer's errors are passed on without a place in the text, so offset, length and
  // command are all 0.
  for (const data::Error& error : transformer.errors()) {
    lookups.push_back(
        data::Diagnostic{data::Severity::Warning, error.message, 0, 0, 0, error.code});
  }
  // Issued before the result is examined, as in finishEvaluation: if the warnings filter turns one
  // into an error, that is raised even when the pipe failed too.
  warnMissingKeys(text, lookups, std::nullopt);
  if (!result.ok()) {
    const data::Diagnostic failure{data::Severity::Error, std::string(result.message()), 0, 0, 0,
                                   result.code()};
    // The cause is a null object, since transform() takes no command set and so runs no Python
    // command.
    raiseEvaluationError(evaluationError(text, failure, std::nullopt, py::object()));
  }
  return toPython(result.value());
}

py::list diagnostics(const PyPipe& self) {
  py::list out;
  // One converter serves the whole loop, because it goes on counting from the place asked last.
  CharacterOffsets characters(self.pipe.text());
  for (const data::Diagnostic& d : self.pipe.warnings()) {
    out.append(diagnosticObject(characters, d));
  }
  return out;
}

}  // namespace

// Meant for an evaluation that failed. The message is copied into the diagnostic, and the offset
// and length stay in bytes until evaluationError converts them.
data::Diagnostic failureOf(const data::Evaluation& evaluation) {
  return data::Diagnostic{data::Severity::Error,    std::string(evaluation.message()),
                          evaluation.failedOffset,  evaluation.failedLength,
                          evaluation.failedCommand, evaluation.code()};
}

py::object finishEvaluation(const PyPipe& self, data::Evaluation& evaluation) {
  // Taken first, so that a warning turned into an error leaves nothing behind.
  py::object cause = takePythonCause(evaluation);
  const std::string& text = self.pipe.text();
  // When a filter makes a missing key an error, this throws, and neither the result nor a failure
  // of the evaluation is reported.
  warnMissingKeys(text, evaluation.warnings, std::nullopt);
  if (!evaluation.ok()) {
    // Does not return, so the value below is read only from a successful evaluation.
    raiseEvaluationError(
        evaluationError(text, failureOf(evaluation), std::nullopt, std::move(cause)));
  }
  return toPython(evaluation.result.value());
}

// Returns the class object so that the module can add the record methods to it.
py::class_<PyPipe> bindPipe(py::module_& module) {
  py::class_<PyPipe> pipe(module, "Pipe", R"doc(
A compiled pipe: checked once by pipette.compile(), then evaluated any number of times, from any
number of threads.

    pipe = pipette.compile("index:name | strtolower | md5")
    pipe.evaluate({"name": "AtEst"})        # '...32 hex digits...'

Results are Python values: None, bool, int, float, str (bytes for a string that is not valid
UTF-8), list and dict. A failed evaluation raises pipette.EvaluationError; an index lookup that
finds nothing issues a pipette.MissingKeyWarning (the warnings module filters them: "error" turns
them into exceptions, "ignore" drops them) and the evaluation goes on with None.

A Pipe pickles as its text and its command set, so that it can be shipped to other processes.
)doc");
  // Static because the descriptor keeps a pointer to this definition rather than a copy. The cast
  // through void (*)() only changes the pointer's type; the METH flags tell CPython the real
  // parameters.
  static PyMethodDef evaluateDefinition{
      "evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&evaluateMethod)),
      METH_FASTCALL | METH_KEYWORDS, kEvaluateDoc};
  // PyDescr_NewMethod returns a new reference, which is taken over here and then held by the
  // class. Its type check on the receiver is what pipeOf relies on.
  pipe.attr("evaluate") = py::reinterpret_steal<py::object>(
      PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(pipe.ptr()), &evaluateDefinition));
  pipe.def_property_readonly(
          "text", [](const PyPipe& self) { return self.pipe.text(); }, "The pipe's text.")
      .def_property_readonly(
          "commands",
          [](const PyPipe& self) -> py::object {
            if (self.commands.is_none()) return py::none();
            const auto& set = self.commands.cast<const PyCommands&>();
            return py::cast(PyCommands{set.commands, py::list(set.definitions), set.base});
          },
          "A copy of the Commands it was compiled against, or None for the built-in ones.")
      .def_property_readonly("warnings", &diagnostics,
                             "The warnings of compiling it, as pipette.Diagnostic objects.")
      .def_property_readonly(
          "command_count", [](const PyPipe& self) { return self.pipe.commandCount(); },
          "The number of commands (empty ones not counted).")
      .def("__repr__",
           [](const PyPipe& self) {
             // Python's own repr quotes the text, so quotes, backslashes and line breaks in it
             // come out escaped.
             return "pipette.Pipe(" + py::repr(py::str(self.pipe.text())).cast<std::string>() + ")";
           })
      .def("__reduce__", [](const PyPipe& self) {
        // A Python function, which pickles by its name (an extension's function does not).
        return py::make_tuple(py::module_::import("pipette").attr("_restore_pipe"),
                              py::make_tuple(self.pipe.text(), self.commands));
      });

  // Returns a PyPipe by value, which pybind11 can turn into a Python object only because the Pipe
  // class is registered above.
  module.def("compile", &compile, py::arg("pipe"), py::arg("commands") = py::none(), R"doc(
Compiles `pipe` against the built-in commands, or against `commands` (a pipette.Commands).
Returns a Pipe; raises PipeError, with every diagnostic, when the pipe does not compile, and
issues a PipeWarning for each warning of a pipe that compiles.
)doc");
  module.def("transform", &transform, py::arg("pipe"), py::arg("data") = py::none(), R"doc(
Evaluates `pipe` over `data` (a mapping, or None for the empty dataset) exactly as the library's
Transform does: the command vocabulary built and the pipe scanned afresh, every text accepted as
the lexer reads it, without compiling. Returns the result; raises EvaluationError (with no
command number) when it fails; failed lookups are MissingKeyWarnings.
)doc");
  return pipe;
}

}  // namespace pipette::python
