// configuration.hpp: the state behind a Tokenizer.
//
// Internal to the lexer, not part of the public interface. Tokenizer (tokenizer.hpp) is the
// interface; Tokenizer::New makes a Configuration, the one class derived from it, and every
// public call works on that object's fields. The scanner (parser.hpp) reads them, every stream
// gives its tokens back to the pool, and the lexer's tests reach the fields through `of`.
//
// A configuration is made and dropped once per evaluation, so its memory comes from the spare
// block of the thread (spare_block.hpp) when there is one: the trip through the general allocator
// for a block of this size costs about 5% of an evaluation (bench/README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pipette/base/inline_buffer.hpp"
#include "pipette/tokenizer/internal/token_pool.hpp"
#include "pipette/tokenizer/internal/word_index.hpp"
#include "pipette/tokenizer/string_settings.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer::internal {

class Configuration final : public Tokenizer {
 public:
  // The thread's spare block when it has one and `size` is this class's, else ::operator new.
  static void* operator new(std::size_t size);
  // Keeps the block as the thread's spare one when it can, else frees it.
  static void operator delete(void* block, std::size_t size) noexcept;

  // Defined apart (user-provided), so that `new Configuration()` does not first clear the whole
  // object, as value-initialisation would with a constructor defaulted here.
  Configuration() noexcept;
  ~Configuration() override;

  [[nodiscard]] static Configuration& of(Tokenizer& t) noexcept {
    return static_cast<Configuration&>(t);
  }
  [[nodiscard]] static const Configuration& of(const Tokenizer& t) noexcept {
    return static_cast<const Configuration&>(t);
  }

  // A new string kind with the given key and tokens (see Tokenizer::DefineStringToken).
  StringSettings& defineStringKind(TokenKey key, std::string_view startToken,
                                   std::string_view endToken);

  std::uint16_t flags = 0;  // the option bits (fStopOnUnknown, ...)
  WordIndex words;          // the defined words
  // The string kinds with a start token, in the order of definition; the scanner tries them so.
  base::InlineBuffer<const StringSettings*, 4> quotes;
  // The tokens of every scan, recycled. Scans share it (it is safe for concurrent use), so it
  // changes while the configuration is otherwise read only.
  mutable TokenPool pool;

 private:
  // Every string kind defined, used or not: the first in place, since nearly every
  // configuration defines one, and any further ones on the heap.
  StringSettings firstKind_;
  bool firstKindDefined_ = false;
  std::vector<std::unique_ptr<StringSettings>> moreKinds_;
};

}  // namespace pipette::tokenizer::internal
