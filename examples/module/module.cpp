// A shared object that embeds pipette: a plug-in, as a Python module or a SQLite extension is one.
// It links the pipette libraries (static or shared) and exports one C function, which the
// program that loads it (load_module.cpp) finds with dlsym.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"

namespace {

// Writes `head` and `text` into out[0, size) with a terminating NUL, cut to fit.
void copyOut(std::string_view head, std::string_view text, char* out, std::size_t size) {
  if (size == 0) return;
  const std::string whole = std::string(head) + std::string(text);
  const std::size_t n = whole.size() < size - 1 ? whole.size() : size - 1;
  std::memcpy(out, whole.data(), n);
  out[n] = '\0';
}

}  // namespace

// Evaluates `pipe` over the JSON object `dataset` and writes the result's kind and text form
// (or the error) to `out`. Returns 0 on success, 1 when reading, compiling or evaluating failed.
extern "C" [[gnu::visibility("default")]] int pipette_module_evaluate(const char* pipe,
                                                                      const char* dataset,
                                                                      char* out,
                                                                      std::size_t size) noexcept {
  namespace pd = pipette::data;
  try {
    const pd::Result read = pd::ReadJSONDataset(dataset);
    if (!read.ok()) {
      copyOut("dataset: ", read.message(), out, size);
      return 1;
    }
    const pd::Compilation compiled = pd::Compile(pipe);
    if (!compiled.ok()) {
      copyOut("compile: ", compiled.diagnostics.front().message, out, size);
      return 1;
    }
    const pd::Evaluation e = compiled.pipe->Evaluate(read.value());
    if (!e.ok()) {
      copyOut("evaluate: ", e.result.message(), out, size);
      return 1;
    }
    const std::string kind(pd::to_string(e.result.value().kind()));
    copyOut(kind + " ", pd::to_string(e.result.value()), out, size);
    return 0;
  } catch (...) {
    copyOut("", "out of memory", out, size);
    return 1;
  }
}
