// Embedding pipette: read a dataset from JSON, compile pipes once, evaluate them over it, and read
// each result (one as JSON), the failed lookups, the failing command and what compiling says of
// a faulty pipe.
#include <iostream>

#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"

int main() {
  namespace pd = pipette::data;
  const pd::Result read = pd::ReadJSONDataset(R"({"name":"AtEst","n":41,"tags":["a","b"]})");
  if (!read.ok()) return 1;
  const pd::Value& dataset = read.value();
  for (const char* text :
       {"index:name | strtolower | prefix:b | md5", "index:n | add:1", "index:missing | isnull",
        "index:name | divide:2", "index:name | strtolowr"}) {
    const pd::Compilation compiled = pd::Compile(text);
    for (const pd::Diagnostic& d : compiled.diagnostics)
      std::cout << "compile " << pd::to_string(d.severity) << " at byte " << d.offset << ": "
                << d.message << "\n";
    if (!compiled.ok()) continue;
    const pd::Evaluation e = compiled.pipe->Evaluate(dataset);  // any thread, any number of times
    for (const pd::Diagnostic& w : e.warnings) std::cout << "warning: " << w.message << "\n";
    if (!e.ok())
      std::cout << "error in command " << e.failedCommand << ": " << e.result.message() << "\n";
    else
      std::cout << pd::to_string(e.result.value().kind()) << " " << e.result.value() << "\n";
  }
  // Any value as JSON text: the dataset itself here.
  std::cout << pd::WriteJSON(dataset).value() << "\n";
}
