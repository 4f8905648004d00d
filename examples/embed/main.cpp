// Embedding pipette: build a dataset, evaluate pipes over it, read each result and the errors.
#include <iostream>

#include "pipette/data/transformer.hpp"

int main() {
  namespace pd = pipette::data;
  pd::Transformer t = pd::NewTransformer(pd::AnyMap{{"name", "AtEst"}, {"n", 41}});
  for (const char* pipe : {"index:name | strtolower | prefix:b | md5", "index:n | add:1",
                           "index:missing | isnull", "index:name | divide:2"}) {
    const pd::Result r = t.Transform(pipe);
    if (!r.ok())
      std::cout << "error: " << r.message() << "\n";
    else
      std::cout << pd::to_string(r.value().kind()) << " " << r.value() << "\n";
  }
  for (const pd::Error& e : t.errors()) std::cout << "recorded: " << e.message << "\n";
}
