// Test helpers: a scan flattened into (key, value) pairs that read well in assertions, and the
// size of a configuration's token pool.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/tokenizer/internal/configuration.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer::testing {

struct Scanned {
  TokenKey key;
  std::string value;
  bool operator==(const Scanned&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Scanned& s) {
  return os << "{" << s.key << ", \"" << s.value << "\"}";
}

// Every token of a scan of `text`, in order; the stream is closed afterwards.
inline std::vector<Scanned> scanAll(Tokenizer& t, std::string_view text) {
  std::vector<Scanned> out;
  Stream s = t.ParseString(text);
  while (s.IsValid()) {
    const Token* token = s.Current();
    s.GoNext();
    out.push_back({token->key, std::string(token->value)});
  }
  return out;
}

// The number of token records the pool of `t` has made so far.
inline std::size_t poolCapacity(const Tokenizer& t) {
  return internal::Configuration::of(t).pool.capacity();
}

}  // namespace pipette::tokenizer::testing
