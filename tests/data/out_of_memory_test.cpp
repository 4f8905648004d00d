// The out-of-memory boundary: std::bad_alloc and std::length_error (and what derives from them)
// become the caller's fallback, made once the exception is gone; every other exception passes on.
#include "pipette/data/internal/out_of_memory.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace pipette::data {
namespace {

// A bad_alloc that says when it is destroyed.
bool destroyed = false;
struct TracedBadAlloc : std::bad_alloc {
  ~TracedBadAlloc() override { destroyed = true; }
};

TEST(OutOfMemory, TheTwoExceptionsOfMissingMemoryBecomeTheFallback) {
  const auto fallback = [] { return std::string("fallback"); };
  EXPECT_EQ(base::onOutOfMemory([] { return std::string("done"); }, fallback), "done");
  EXPECT_EQ(base::onOutOfMemory([]() -> std::string { throw std::bad_alloc(); }, fallback),
            "fallback");
  EXPECT_EQ(
      base::onOutOfMemory([]() -> std::string { throw std::bad_array_new_length(); }, fallback),
      "fallback");
  EXPECT_EQ(
      base::onOutOfMemory(
          []() -> std::string { return std::string().append(std::string::npos, 'x'); }, fallback),
      "fallback");  // std::length_error
  EXPECT_THROW(
      base::onOutOfMemory([]() -> std::string { throw std::runtime_error("x"); }, fallback),
      std::runtime_error);
  EXPECT_THROW(base::onOutOfMemory([]() -> std::string { throw 7; }, fallback), int);
  // The fallback runs once the exception is gone, with the memory it held.
  destroyed = false;
  EXPECT_TRUE(
      base::onOutOfMemory([]() -> bool { throw TracedBadAlloc(); }, [] { return destroyed; }));
}

TEST(OutOfMemory, TheLibrarysErrorIsOneValue) {
  const Result r = orOutOfMemory([]() -> Result { throw std::bad_alloc(); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(*r.error(), (Error{"out of memory", ErrorCode::OutOfMemory}));
  EXPECT_EQ(orOutOfMemory([] { return Result(Value(1)); }).value(), Value(1));
}

}  // namespace
}  // namespace pipette::data
