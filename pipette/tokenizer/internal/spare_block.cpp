#include "pipette/tokenizer/internal/spare_block.hpp"

#include <new>
#include <utility>

#include "pipette/base/thread_exit.hpp"

namespace pipette::tokenizer::internal {
namespace {

enum class SpareState : unsigned char {
  kNotRegistered,  // the thread has kept no block yet
  kRegistered,     // its block is freed when it ends
  kGone,           // it has ended: its block is freed, and it keeps none from now on
};

// Trivially destructible: nothing to register per thread.
thread_local void* spareBlock = nullptr;
thread_local SpareState spareState = SpareState::kNotRegistered;

void freeSpareBlock(void* /*registered*/) noexcept {
  ::operator delete(std::exchange(spareBlock, nullptr));
  spareState = SpareState::kGone;
}

// Any pointer that is not null registers the thread; the block itself is read from spareBlock
// when the thread ends, since the thread keeps different blocks over its life.
constinit base::ThreadExitKey spareBlockKey;
const base::ThreadExitKey::Owner spareBlockKeyOwner(spareBlockKey, freeSpareBlock);

bool registerThread() noexcept {
  if (spareState == SpareState::kRegistered) return true;
  if (spareState == SpareState::kGone || !spareBlockKey.releaseAtThreadExit(&spareBlock)) {
    return false;
  }
  spareState = SpareState::kRegistered;
  return true;
}

}  // namespace

void* takeSpareBlock() noexcept {
  return std::exchange(spareBlock, nullptr);
}

bool keepSpareBlock(void* block) noexcept {
  if (spareBlock != nullptr || !registerThread()) return false;
  spareBlock = block;
  return true;
}

}  // namespace pipette::tokenizer::internal
