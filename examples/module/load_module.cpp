// Loads a shared object with dlopen, as an interpreter loads a plug-in, and calls its
// pipette_module_evaluate for a few pipes. It does not link pipette: the module brings it along.
//
//   load_module MODULE_PATH
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>

namespace {
using Evaluate = int (*)(const char* pipe, const char* dataset, char* out, std::size_t size);
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_module MODULE_PATH\n");
    return 2;
  }
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "load_module: %s\n", dlerror());
    return 1;
  }
  // POSIX makes the object pointer that dlsym returns convertible to a function pointer.
  const auto evaluate = reinterpret_cast<Evaluate>(dlsym(module, "pipette_module_evaluate"));
  if (evaluate == nullptr) {
    std::fprintf(stderr, "load_module: %s\n", dlerror());
    return 1;
  }
  const char* const dataset = R"({"name":"AtEst","n":41})";
  int failures = 0;
  for (const char* pipe : {"static:AtEst | strtolower | strtoupper | prefix:b | md5",
                           "index:n | add:1", "index:name | divide:2", "index:name | strtolowr"}) {
    char out[256];
    const int status = evaluate(pipe, dataset, out, sizeof out);
    std::printf("%d %s\n", status, out);
    failures += status;
  }
  dlclose(module);
  return failures == 2 ? 0 : 1;
}
