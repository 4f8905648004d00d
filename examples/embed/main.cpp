// Embedding pipette: compile pipes once, evaluate them over a dataset, and read each result, the
// failed lookups, the failing command and what compiling says of a faulty pipe.
#include <iostream>

#include "pipette/data/pipe.hpp"

int main() {
  namespace pd = pipette::data;
  const pd::Value dataset = pd::AnyMap{{"name", "AtEst"}, {"n", 41}};
  for (const char* text : {"index:name | strtolower | prefix:b | md5", "index:n | add:1",
                           "index:missing | isnull", "index:name | divide:2",
                           "index:name | strtolowr"}) {
    const pd::Compilation compiled = pd::Compile(text);
    for (const pd::Diagnostic& d : compiled.diagnostics)
      std::cout << "compile " << pd::to_string(d.severity) << " at byte " << d.offset << ": "
                << d.message << "\n";
    if (!compiled.ok()) continue;
    const pd::Evaluation e = compiled.pipe->Evaluate(dataset);  // any thread, any number of times
    for (const pd::Diagnostic& w : e.warnings) std::cout << "warning: " << w.message << "\n";
    if (!e.ok())
      std::cout << "error in command " << e.error->command << ": " << e.result.message() << "\n";
    else
      std::cout << pd::to_string(e.result.value().kind()) << " " << e.result.value() << "\n";
  }
}
