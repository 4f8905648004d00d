// A caller's command that throws: the evaluation fails with its error and keeps what it threw, so
// that a binding can raise its own exception again.
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::data {
namespace {

// A binding's own exception, of no standard type.
struct BindingError {
  int id;
};

struct BindingFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Commands throwingCommands() {
  Commands commands;
  const auto define = [&commands](std::string word, CommandFunction function) {
    EXPECT_TRUE(
        commands.Define({.words = {std::move(word)}, .function = std::move(function)}).ok());
  };
  define("own", [](const Value&, std::span<const Value>) -> Result { throw BindingError{7}; });
  define("std",
         [](const Value&, std::span<const Value>) -> Result { throw BindingFailure("no fuse"); });
  define("full", [](const Value&, std::span<const Value>) -> Result { throw std::bad_alloc(); });
  define("fails", [](const Value&, std::span<const Value>) -> Result {
    return Error{"refused", ErrorCode::InvalidArgument};
  });
  define("fine", [](const Value& v, std::span<const Value>) -> Result { return v; });
  return commands;
}

TEST(CallerException, TheEvaluationKeepsWhatTheCommandThrew) {
  const Commands commands = throwingCommands();
  const Evaluation own = Compile("static:a | own", commands).pipe->Evaluate();
  EXPECT_EQ(own.message(), "own failed");
  EXPECT_EQ(own.code(), ErrorCode::CommandFailed);
  EXPECT_EQ(own.failedCommand, 2u);
  ASSERT_TRUE(own.exception);
  try {
    std::rethrow_exception(own.exception);
  } catch (const BindingError& e) {
    EXPECT_EQ(e.id, 7);
  } catch (...) {
    ADD_FAILURE() << "another exception came back";
  }

  const Evaluation standard = Compile("static:a | std", commands).pipe->Evaluate();
  EXPECT_EQ(standard.message(), "std failed: no fuse");
  ASSERT_TRUE(standard.exception);
  EXPECT_THROW(std::rethrow_exception(standard.exception), BindingFailure);

  // Memory that the caller's command did not find is reported as everywhere, and kept too.
  const Evaluation full = Compile("static:a | full", commands).pipe->Evaluate();
  EXPECT_EQ(full.code(), ErrorCode::OutOfMemory);
  ASSERT_TRUE(full.exception);
  EXPECT_THROW(std::rethrow_exception(full.exception), std::bad_alloc);
}

TEST(CallerException, NothingIsKeptWhenNothingWasThrown) {
  const Commands commands = throwingCommands();
  for (const char* pipe : {"static:a | fine", "static:a | fails", "static:a | divide:2"}) {
    SCOPED_TRACE(pipe);
    const Evaluation e = Compile(pipe, commands).pipe->Evaluate();
    EXPECT_FALSE(e.exception);
  }
  // Each evaluation has its own: a throw does not stay for the next one.
  const Pipe pipe = *Compile("static:a | own", commands).pipe;
  EXPECT_TRUE(pipe.Evaluate().exception);
  EXPECT_FALSE(Compile("static:a | fine", commands).pipe->Evaluate().exception);
}

}  // namespace
}  // namespace pipette::data
