#include "pipette/data/text/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <string>

#include "pipette/tokenizer/thread_exit.hpp"

namespace pipette::data {
namespace {

// Fetching an algorithm looks it up among the library's providers; an implicit fetch on every
// call (EVP_md5() and the like) costs several times the hashing of a short text. Each algorithm
// is therefore fetched once and kept for the life of the process (thread-safe: function-local
// statics). A null pointer means the library does not offer it.
const EVP_MD* fetchedMd5() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}
const EVP_MD* fetchedSha1() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md;
}
const EVP_MD* fetchedSha256() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

const EVP_MD* fetched(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return fetchedMd5();
    case DigestAlgorithm::SHA1:
      return fetchedSha1();
    case DigestAlgorithm::SHA256:
      return fetchedSha256();
  }
  return nullptr;
}

std::string_view commandName(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return "md5";
    case DigestAlgorithm::SHA1:
      return "sha1";
    case DigestAlgorithm::SHA256:
      return "sha256";
  }
  return "digest";
}

Error unavailable(DigestAlgorithm algorithm) {
  return Error{std::string(commandName(algorithm)) + " digest is not available"};
}

// One digest context per thread, made on first use and reused by every later call on that
// thread: making and freeing a context per call costs more than hashing a short text. It holds
// nothing between calls that a result could depend on (each call initialises it afresh). The
// per-thread pointer has no destructor: the context is freed when the thread ends, after its
// thread_local objects (whose destructors may still hash) are destroyed (thread_exit.hpp). When
// the thread cannot keep one, a call makes its own.
thread_local EVP_MD_CTX* threadContext = nullptr;
thread_local bool threadEnded = false;

void freeThreadContext(void* context) noexcept {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context));
  threadContext = nullptr;
  threadEnded = true;
}

constinit tokenizer::ThreadExitKey contextKey;
const tokenizer::ThreadExitKey::Owner contextKeyOwner(contextKey, freeThreadContext);

// The context of one call: the thread's own, or one made for the call alone.
class CallContext {
 public:
  CallContext() noexcept : ctx_(threadContext) {
    if (ctx_ != nullptr) return;
    ctx_ = EVP_MD_CTX_new();
    if (ctx_ != nullptr && !threadEnded && contextKey.releaseAtThreadExit(ctx_)) {
      threadContext = ctx_;
    } else {
      owned_ = true;
    }
  }
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;
  ~CallContext() {
    if (owned_) EVP_MD_CTX_free(ctx_);
  }
  [[nodiscard]] EVP_MD_CTX* get() const noexcept { return ctx_; }

 private:
  EVP_MD_CTX* ctx_;
  bool owned_ = false;
};

// The two lower-case hexadecimal digits of every byte value, most significant first.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (std::size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kHex[b >> 4];
    pairs[2 * b + 1] = kHex[b & 0x0F];
  }
  return pairs;
}();

std::string toLowerHex(const unsigned char* bytes, std::size_t size) {
  std::string out(2 * size, '\0');
  char* const digits = out.data();
  for (std::size_t i = 0; i < size; ++i) {
    std::memcpy(digits + 2 * i, &kHexPairs[2 * std::size_t{bytes[i]}], 2);
  }
  return out;
}

}  // namespace

Result hexDigest(DigestAlgorithm algorithm, std::string_view bytes) {
  const EVP_MD* md = fetched(algorithm);
  if (md == nullptr) return unavailable(algorithm);
  const CallContext context;
  EVP_MD_CTX* const ctx = context.get();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (ctx == nullptr || EVP_DigestInit_ex2(ctx, md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx, digest, &size) != 1) {
    return unavailable(algorithm);
  }
  return Value(toLowerHex(digest, size));
}

}  // namespace pipette::data
