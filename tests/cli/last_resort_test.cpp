// The pipette tool's handler of last resort: whatever escapes the tool's own work becomes one
// message line on the descriptor and exit status 2, and a body that returns keeps its status.
#include "cli/last_resort.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace pipette::cli {
namespace {

struct Outcome {
  int status = -1;
  std::string message;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "status " << o.status << ", message \"" << o.message << "\"";
  }
};

// The status of runGuarded over `body` and what it wrote, read back through a pipe.
Outcome guarded(const std::function<int()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  Outcome outcome;
  outcome.status = runGuarded(fds[1], body);
  ::close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    outcome.message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  return outcome;
}

TEST(LastResort, EveryExceptionEndsWithOneLineAndStatusTwo) {
  struct Case {
    std::string name;
    std::function<int()> body;
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"returns", [] { return 1; }, {1, ""}},
      {"bad_alloc", []() -> int { throw std::bad_alloc(); }, {2, "pipette: out of memory\n"}},
      {"length_error",
       []() -> int { throw std::length_error("basic_string::_M_create"); },
       {2, "pipette: out of memory\n"}},
      // A what() that could break the line or reach a terminal is written as printable ASCII.
      {"runtime_error",
       []() -> int { throw std::runtime_error("bad\n\x1b[2J\xc3\xa9"); },
       {2, "pipette: internal error: bad??[2J??\n"}},
      {"a long what()",
       []() -> int { throw std::out_of_range(std::string(1000, 'w')); },
       {2, "pipette: internal error: " + std::string(1000, 'w') + "\n"}},
      {"not an exception", []() -> int { throw 7; }, {2, "pipette: internal error\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(guarded(c.body), c.expected) << c.name;
}

}  // namespace
}  // namespace pipette::cli
