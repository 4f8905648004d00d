// py_commands.cpp: pipette.Commands (py_commands.hpp).
#include "bindings/python/src/py_commands.hpp"

#include <pybind11/stl.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/python/src/convert.hpp"
#include "bindings/python/src/errors.hpp"

namespace pipette::python {
namespace {

using data::ArgKind;
using data::Kind;
using data::Kinds;
using data::Result;
using data::Value;

// A Python callable held by a command. It is released with the GIL taken, on whatever thread
// drops the last reference; once the interpreter is shutting down it is left as it is, since no
// thread may take the GIL then.
class PythonCallable {
 public:
  // release() empties `function` without lowering its count, so this object owns that reference
  // and the one Py_DECREF in the destructor balances it. Copying is deleted because two holders
  // would drop the same reference twice.
  explicit PythonCallable(py::object function) : function_(function.release().ptr()) {}
  PythonCallable(const PythonCallable&) = delete;
  PythonCallable& operator=(const PythonCallable&) = delete;
  ~PythonCallable() {
    if (Py_IsInitialized() == 0 || interpreterFinalizing()) return;
    const py::gil_scoped_acquire gil;
    Py_DECREF(function_);
  }
  // Borrowed: the handle is good only while this object lives, and using it needs the GIL.
  [[nodiscard]] py::handle get() const noexcept { return function_; }

 private:
  PyObject* function_;
};

// The shared_ptr makes the lambda copyable although PythonCallable is not. Copying the lambda
// touches only the C++ count, not the Python one, so it needs no GIL; the last copy to go runs
// ~PythonCallable.
data::CommandFunction pythonFunction(py::object function) {
  auto callable = std::make_shared<const PythonCallable>(std::move(function));
  return [callable](const Value& current, std::span<const Value> arguments) -> Result {
    // Declared before the try block so that it outlasts it: `call` and `returned` drop their
    // references, and PythonError is built, while the GIL is still held.
    const py::gil_scoped_acquire gil;
    try {
      // Slot 0 is the current value and the arguments follow, shifted by one: two arguments make a
      // tuple of three, with arguments[1] in call[2].
      py::tuple call(arguments.size() + 1);
      call[0] = toPython(current);
      for (std::size_t i = 0; i < arguments.size(); ++i) call[i + 1] = toPython(arguments[i]);
      const py::object returned = py::reinterpret_steal<py::object>(
          PyObject_Call(callable->get().ptr(), call.ptr(), nullptr));
      // A null result means that the callable raised; error_already_set picks up the exception
      // from the error indicator.
      if (!returned) throw py::error_already_set();
      // Converted inside the try block, so that a Python error over a returned object with no
      // pipette value ends the evaluation just as an exception of the callable does.
      return toValue(returned);
    } catch (py::error_already_set& failure) {
      // Carried by the evaluation to the code that evaluated the pipe, which raises
      // EvaluationError from it; the evaluation's error is "WORD failed: TYPE: TEXT".
      failure.restore();
      // The constructor takes the exception from the error indicator, so the restore() above must
      // come directly before it, with no Python call between them.
      throw PythonError();
    }
  };
}

// The indicator is set first because error_already_set fetches the exception from it when
// constructed.
[[noreturn]] void raiseValueError(const std::string& message) {
  PyErr_SetString(PyExc_ValueError, message.c_str());
  throw py::error_already_set();
}

// Group names are tried before the names of single kinds, so a name found in the table has the
// table's meaning. "anymap" has its own row as one kind, since "map" stands for the group; "int8"
// matches no row and is looked for among the single kinds.
Kinds kindGroup(std::string_view name) {
  // The count must equal the number of rows: a larger one would add rows with an empty name, which
  // an empty `name` would match.
  static constexpr std::array<std::pair<std::string_view, Kinds>, 12> kGroups{{
      {"every", Kinds::Every()},
      {"string", Kinds::String()},
      {"integer", Kinds::Integer()},
      {"float", Kinds::Float()},
      {"boolean", Kinds::Boolean()},
      {"bool", Kinds::Boolean()},
      {"nil", Kinds::Nil()},
      {"map", Kinds::Map()},
      {"list", Kinds::List()},
      {"strings", Kinds::Strings()},
      {"other", Kinds::Other()},
      {"anymap", Kinds::Of({Kind::AnyMap})},
  }};
  for (const auto& [groupName, kinds] : kGroups) {
    if (name == groupName) return kinds;
  }
  // Walks the enumerators by number from 0 to Kind::Other, so a kind placed after Other would not
  // be found by its name.
  for (unsigned k = 0; k <= static_cast<unsigned>(Kind::Other); ++k) {
    if (data::to_string(static_cast<Kind>(k)) == name) return Kinds::Of({static_cast<Kind>(k)});
  }
  raiseValueError("unknown kind '" + std::string(name) +
                  "': expected every, string, integer, float, boolean, nil, map, list, strings, "
                  "other or a kind's name such as int8");
}

// A str is tested first because it is iterable itself: "int8" would otherwise be read as the names
// "i", "n", "t" and "8". Several names are united, so a repeated one changes nothing, and an empty
// sequence gives the empty set.
Kinds parseKinds(py::handle kinds) {
  if (PyUnicode_Check(kinds.ptr())) return kindGroup(kinds.cast<std::string>());
  Kinds set;
  for (const py::handle name : kinds) set = set | kindGroup(name.cast<std::string>());
  return set;
}

ArgKind argumentKind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ArgKind>, 7> kKinds{{
      {"text", ArgKind::Text},
      {"integer", ArgKind::Integer},
      {"number", ArgKind::Number},
      {"number_text", ArgKind::NumberText},
      {"word", ArgKind::Word},
      {"literal", ArgKind::Literal},
      {"free_text", ArgKind::FreeText},
  }};
  // The match is exact, case included: "Text" is refused with the list of names.
  for (const auto& [kindName, kind] : kKinds) {
    if (name == kindName) return kind;
  }
  raiseValueError("unknown argument kind '" + std::string(name) +
                  "': expected text, integer, number, number_text, word, literal or free_text");
}

// The texts of the arguments, which the definition's views refer to until Define copies them.
struct ArgumentTexts {
  // A deque, because adding at its end leaves the earlier strings where they are. A growing vector
  // would move them, and views of short strings, whose characters lie inside the string object,
  // would dangle.
  std::deque<std::string> texts;
  // One list for each Argument object, kept as long as the texts that its views refer to.
  std::deque<std::vector<std::string_view>> choices;
  // The view is of the stored string, not of the parameter, and is good while this ArgumentTexts
  // lives.
  std::string_view keep(std::string text) { return texts.emplace_back(std::move(text)); }
};

// An Argument (pipette._commands), or a str naming a text argument.
data::Argument parseArgument(py::handle argument, ArgumentTexts& texts) {
  data::Argument parsed;
  // A plain str sets the name alone; kind, optional, default and choices keep the values that
  // data::Argument starts with.
  if (PyUnicode_Check(argument.ptr())) {
    parsed.name = texts.keep(argument.cast<std::string>());
    return parsed;
  }
  parsed.name = texts.keep(argument.attr("name").cast<std::string>());
  parsed.kind = argumentKind(argument.attr("kind").cast<std::string>());
  parsed.optional = argument.attr("optional").cast<bool>();
  parsed.defaultText = texts.keep(argument.attr("default").cast<std::string>());
  // The reference stays good through the loop, which adds to texts.texts and to this vector but
  // not to texts.choices.
  std::vector<std::string_view>& choices = texts.choices.emplace_back();
  for (const py::handle choice : argument.attr("choices")) {
    choices.push_back(texts.keep(choice.cast<std::string>()));
  }
  // Assigned after the loop, when the list is complete and its elements will not move again.
  parsed.choices = choices;
  return parsed;
}

// A str is one word, not a sequence of its characters: "md5" gives {"md5"}. The order is kept,
// since the first word names the command in messages.
std::vector<std::string> parseWords(py::handle words) {
  if (PyUnicode_Check(words.ptr())) return {words.cast<std::string>()};
  std::vector<std::string> parsed;
  for (const py::handle word : words) parsed.push_back(word.cast<std::string>());
  return parsed;
}

// Serves both Commands.define and unpickling. The Python values are all parsed before
// self.commands is touched, so a bad kind or argument raises with the set as it was.
void define(PyCommands& self, const py::object& words, const py::object& function,
            const py::object& kinds, const py::object& arguments, const std::string& summary) {
  // Checked here because pythonFunction takes any object: a wrong one would otherwise fail only
  // when a pipe first ran the command.
  if (PyCallable_Check(function.ptr()) == 0) {
    PyErr_SetString(PyExc_TypeError, "the command's function is not callable");
    throw py::error_already_set();
  }
  data::CommandDefinition definition;
  definition.words = parseWords(words);
  definition.kinds = parseKinds(kinds);
  // Must live until Define returns, since the names, defaults and choices in `definition` are
  // views of its strings.
  ArgumentTexts texts;
  for (const py::handle argument : arguments) {
    definition.arguments.push_back(parseArgument(argument, texts));
  }
  definition.function = pythonFunction(function);
  definition.summary = summary;
  const Result defined = self.commands.Define(std::move(definition));
  // Define reports a broken rule in its result rather than by throwing; it becomes a ValueError
  // here, before anything is recorded in self.definitions.
  if (!defined.ok()) raiseValueError(std::string(defined.message()));
  // Recorded only once Define has accepted the command, so that replaying the list in order
  // rebuilds the set. Unpickling reads these five fields by position.
  self.definitions.append(py::make_tuple(words, function, kinds, py::tuple(arguments), summary));
}

// Builds new Python objects on each call, so a caller may change the list or its dicts without
// touching the set.
py::list listCommands(const PyCommands& self) {
  py::list out;
  for (const data::CommandInfo& info : self.commands.List()) {
    py::dict entry;
    py::list words;
    // The size is passed along because a string_view need not end in a null character.
    for (const std::string_view word : info.words) words.append(py::str(word.data(), word.size()));
    entry["words"] = words;
    entry["served_by"] = info.servedBy;
    entry["signature"] = info.signature;
    entry["summary"] = std::string(info.summary);
    entry["builtin"] = info.builtin;
    out.append(entry);
  }
  return out;
}

}  // namespace

// Must run before pipes are compiled against a set: compile and Pipe.commands cast PyCommands to
// and from Python, which pybind11 can do only for a registered class.
void bindCommands(py::module_& module) {
  py::class_<PyCommands>(module, "Commands", R"doc(
A set of commands: the built-in ones, and Python callables added with define().

    commands = pipette.Commands()
    commands.define("slugify", lambda s: s.lower().replace(" ", "-"), kinds="string")
    pipe = pipette.compile("index:title | slugify | prefix:/", commands)

A pipe compiled against a set keeps the set as it was then; defining more commands later does
not change it. A set pickles when its functions do (module-level functions do, lambdas do not).
)doc")
      .def(py::init<>(), "The built-in commands.")
      .def("define", &define, py::arg("words"), py::arg("function"), py::kw_only(),
           py::arg("kinds") = "every", py::arg("arguments") = py::tuple(), py::arg("summary") = "",
           R"doc(
Adds a command whose words are `words` (a str, or several: the first names it in messages).

`function(current, *arguments)` is called with the current value and the pipe's arguments as
Python values; what it returns is the command's value, and an exception it raises ends the
evaluation (EvaluationError, with the exception as its __cause__). It is called with the GIL
taken, possibly from several threads in turn.

`kinds` are the kinds of current value it serves: "every" (the default), "string", "integer",
"float", "boolean", "nil", "map", "list", "strings", "other", a kind's name ("int8", "anymap"),
or several of these. `arguments` is its signature, a sequence of pipette.Argument (a str is a
required text argument of that name).

Raises ValueError, changing nothing, for a word that breaks the rules (not empty; it begins with
an ASCII letter or '_'; its other characters printable ASCII but | : " \; no word of the set
yet), no kind, or arguments out of order.
)doc")
      .def("list", &listCommands,
           "Every command as a dict: words, served_by, signature, summary, builtin.")
      .def("__copy__",
           [](const PyCommands& self) {
             return PyCommands{self.commands, py::list(self.definitions), self.base};
           })
      .def_static(
          "named",
          [](const std::string& name) {
            // Named gives no value for a name it does not know, and that becomes the ValueError.
            std::optional<data::Commands> named = data::Commands::Named(name);
            if (!named) throw py::value_error("no command set is named '" + name + "'");
            return PyCommands{std::move(*named), py::list(), name.empty() ? "builtin" : name};
          },
          py::arg("name"),
          R"doc(
The command set of that name: "builtin" (the built-in commands, as Commands() makes them) or
"extras" (the built-in commands and the extra ones for record work: ??, >=, contains, ~, @,
format, fields, list commands; docs/extras.md). Raises ValueError for another name. A set made
from a named one pickles by that name and its definitions.
)doc")
      .def_property_readonly(
          "name", [](const PyCommands& self) { return self.base; },
          "The named set this one was made from: \"builtin\" or \"extras\".")
      // Pickled as the base set's name and the definitions made on it.
      .def(py::pickle(
          [](const PyCommands& self) {
            // The tuple is a new one made from the list, so a later define() does not alter a
            // state already taken.
            return py::make_tuple(self.base, py::tuple(self.definitions));
          },
          [](const py::tuple& state) {
            PyCommands restored;
            py::tuple definitions = state;
            // Two forms of state are read: a base name with its definitions, or the definitions
            // alone, which are then made on the built-in set. Size alone cannot tell them apart:
            // ("extras", (d1,)) and (d1, d2) both have two items, but only the first begins with a
            // str.
            if (state.size() == 2 && py::isinstance<py::str>(state[0])) {
              const std::string name = state[0].cast<std::string>();
              std::optional<data::Commands> named = data::Commands::Named(name);
              if (!named) throw py::value_error("no command set is named '" + name + "'");
              restored.commands = std::move(*named);
              restored.base = name;
              definitions = state[1].cast<py::tuple>();
            }
            // Replayed in order through define(), which checks each one again and records it in
            // restored.definitions, so the restored set can itself be pickled.
            for (const py::handle d : definitions) {
              const py::tuple definition = py::reinterpret_borrow<py::tuple>(d);
              define(restored, definition[0], definition[1], definition[2], definition[3],
                     definition[4].cast<std::string>());
            }
            return restored;
          }));
}

}  // namespace pipette::python
