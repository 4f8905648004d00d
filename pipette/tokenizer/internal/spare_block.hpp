// spare_block.hpp: the memory of the last configuration a thread dropped, kept for its next one.
//
// Internal to the lexer, not part of the public interface. Every evaluation makes a Tokenizer and
// drops it; a block of that size costs a slow trip through the general allocator, so each thread
// keeps the memory (never the contents) of one dropped configuration for the next one it makes.
//
// The kept block is safe to use at any time of a thread's or the program's life, destructors
// included: nothing per thread has a destructor (so none is registered when a thread first keeps
// a block, a registration that can fail for want of memory). A thread's block is freed when the
// thread ends, after its thread_local objects are destroyed, through a thread-specific key; from
// then on that thread keeps none. The main thread's block lives until the process ends. When no
// key can be had (or after it is deleted, as the library is unloaded), blocks are not kept.
#pragma once

#include <cstddef>

namespace pipette::tokenizer::internal {

// The block this thread keeps, or null; the caller owns it from now on.
[[nodiscard]] void* takeSpareBlock() noexcept;

// Keeps `block`, memory from ::operator new that the caller owns, for this thread's next
// takeSpareBlock. False when the thread keeps a block already or can keep none: the caller then
// frees it.
[[nodiscard]] bool keepSpareBlock(void* block) noexcept;

}  // namespace pipette::tokenizer::internal
