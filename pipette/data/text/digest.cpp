#include "pipette/data/text/digest.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "pipette/tokenizer/thread_exit.hpp"

namespace pipette::data {
namespace {

// Fetching an algorithm looks it up among the library's providers; an implicit fetch on every
// call (EVP_md5() and the like) costs several times the hashing of a short text. Each algorithm
// is therefore fetched once and kept for the life of the process. A fetch that fails is not
// kept, so that one refused for want of memory is tried again by the next call (an algorithm the
// library does not offer is then looked up on every call, which only a restricted configuration
// meets).
struct Fetched {
  std::atomic<EVP_MD*> md{nullptr};
  const char* name;
};
Fetched fetchedMd5{{nullptr}, "MD5"};
Fetched fetchedSha1{{nullptr}, "SHA1"};
Fetched fetchedSha256{{nullptr}, "SHA256"};

Fetched& fetchedOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return fetchedMd5;
    case DigestAlgorithm::SHA1:
      return fetchedSha1;
    case DigestAlgorithm::SHA256:
      break;
  }
  return fetchedSha256;
}

// Why the last call into the library failed: for want of memory, or another reason. Clears the
// library's queue of errors either way, so that nothing accumulates there.
bool failedForMemory() noexcept {
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE;
}

// The algorithm, or null with `outOfMemory` telling why not. The library is initialised first
// (its own setup may fail for want of memory, and a fetch without it would crash).
const EVP_MD* fetched(DigestAlgorithm algorithm, bool& outOfMemory) noexcept {
  Fetched& slot = fetchedOf(algorithm);
  if (EVP_MD* md = slot.md.load(std::memory_order_acquire)) return md;
  // The library's setup (its own and its default context's) may fail for want of memory, and is
  // not tried again: then no algorithm is had from now on. A fetch without them would crash.
  if (OPENSSL_init_crypto(0, nullptr) != 1 || OSSL_LIB_CTX_get0_global_default() == nullptr) {
    (void)failedForMemory();
    return nullptr;
  }
  EVP_MD* md = EVP_MD_fetch(nullptr, slot.name, nullptr);
  if (md == nullptr) {
    outOfMemory = failedForMemory();
    return nullptr;
  }
  EVP_MD* expected = nullptr;
  if (!slot.md.compare_exchange_strong(expected, md, std::memory_order_acq_rel)) {
    EVP_MD_free(md);  // another thread kept its own first
    return expected;
  }
  return md;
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
  return Error{std::string(commandName(algorithm)) + " digest is not available",
               ErrorCode::Unavailable};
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
  bool outOfMemory = false;
  const EVP_MD* md = fetched(algorithm, outOfMemory);
  if (md == nullptr)
    return outOfMemory ? Error{"out of memory", ErrorCode::OutOfMemory} : unavailable(algorithm);
  const CallContext context;
  EVP_MD_CTX* const ctx = context.get();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Once the algorithm is had, only memory can be missing (for the context or its state).
  if (ctx == nullptr) return Error{"out of memory", ErrorCode::OutOfMemory};
  if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx, digest, &size) != 1) {
    // What a failed set-up left in the context goes, so that it holds no more than before.
    EVP_MD_CTX_reset(ctx);
    ERR_clear_error();
    return Error{"out of memory", ErrorCode::OutOfMemory};
  }
  return Result(toLowerHex(digest, size));
}

}  // namespace pipette::data
