// evaluate_at_exit: evaluations from destructors that run after the library's own per-thread and
// static state would be gone: a thread_local's on a thread that already evaluated, a
// thread_local's of the main thread at exit, and a static object's after main has returned.
//
// A program of its own rather than a gtest, because its last checks run after main. Each object
// below is made before the thread (or the program) first evaluates, so that it is destroyed after
// whatever the library made on that first evaluation. The program exits with status 1 and names
// the check when an evaluation gives a wrong result; the sanitizer builds report any use of freed
// or destroyed state.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "pipette/data/transformer.hpp"

namespace {

using pipette::data::AnyMap;
using pipette::data::NewTransformer;
using pipette::data::Result;
using pipette::data::Transformer;

struct Case {
  std::string_view pipe;
  std::string_view expected;
};

// Pipes that reach the configuration, the digests, the JSON reader and writer, the case tables
// and the empty containers of a value.
constexpr Case kCases[] = {
    {"static:AtEst | strtolower | strtoupper | prefix:b | md5", "4af495c96410505856078f6548d8aed7"},
    {"static:AtEst | sha1", "033b6d988b707fe573e7337d93d39fa25c1df972"},
    {"static:AtEst | sha256", "c960fa60e8a4ae423248e07fa09b31bd0b83620fa06f52f4de1bcab02e2bfdbb"},
    {R"(static:"{\"a\":[1,{},[]],\"b\":\"Zürich\"}" | fromjson | tojson)",
     R"({"a":[1,{},[]],"b":"Zürich"})"},
    {R"(static:"Zürich" | toupper | ucfirst | reverse | length)", "7"},
    {R"(static:"a,b,c" | split:"," | index:1 | strrepeat:3)", "bbb"},
    {"index:missing | isnull", "true"},
};

std::string describe(const Result& r) {
  return r.ok() ? to_string(r.value()) : "error: " + std::string(r.message());
}

void fail(const char* where, std::string_view what, std::string_view got, std::string_view want) {
  std::fprintf(stderr, "evaluate_at_exit: %s: %.*s gave \"%.*s\", expected \"%.*s\"\n", where,
               static_cast<int>(what.size()), what.data(), static_cast<int>(got.size()), got.data(),
               static_cast<int>(want.size()), want.data());
  std::_Exit(1);
}

// Every case over an empty dataset (NewTransformer without one) and one lookup in a dataset.
void evaluateAll(const char* where) {
  for (const Case& c : kCases) {
    Transformer t = NewTransformer();
    const std::string got = describe(t.Transform(c.pipe));
    if (got != c.expected) fail(where, c.pipe, got, c.expected);
  }
  Transformer t = NewTransformer(AnyMap{{"name", "AtEst"}});
  const std::string got = describe(t.Transform("index:name | strtolower"));
  if (got != "atest") fail(where, "index:name | strtolower", got, "atest");
}

// Evaluates everything when it is destroyed.
class EvaluatesWhenDestroyed {
 public:
  explicit EvaluatesWhenDestroyed(const char* where) noexcept : where_(where) {}
  EvaluatesWhenDestroyed(const EvaluatesWhenDestroyed&) = delete;
  EvaluatesWhenDestroyed& operator=(const EvaluatesWhenDestroyed&) = delete;
  ~EvaluatesWhenDestroyed() { evaluateAll(where_); }
  // Makes a thread_local exist on its thread before the thread first evaluates.
  void touch() const noexcept {}

 private:
  const char* where_;
};

// Made before main, so destroyed after everything the library makes once main evaluates.
const EvaluatesWhenDestroyed destroyedAfterMain("a static object's destructor");

void threadBody() {
  thread_local const EvaluatesWhenDestroyed destroyedAtThreadExit(
      "a thread_local's destructor on a thread that evaluated");
  destroyedAtThreadExit.touch();
  evaluateAll("a thread");
}

}  // namespace

int main() {
  thread_local const EvaluatesWhenDestroyed destroyedAtExit(
      "a thread_local's destructor of the main thread");
  destroyedAtExit.touch();
  std::thread(threadBody).join();
  evaluateAll("main");
  // A second thread, after the main thread and the first one have each kept what they keep.
  std::thread(threadBody).join();
  return 0;
}
