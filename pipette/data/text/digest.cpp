#include "pipette/data/text/digest.hpp"

#include <openssl/core_dispatch.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "pipette/base/never_destroyed.hpp"
#include "pipette/base/thread_exit.hpp"
#include "pipette/data/internal/out_of_memory.hpp"

namespace pipette::data {
namespace {

// Where the digests come from.
//
// A library context of pipette's own (OSSL_LIB_CTX_new) with the default provider loaded into
// it, and the provider's digest functions called directly. The host's OpenSSL configuration (its
// openssl.cnf, or the file OPENSSL_CONF names) is never read: one that loads modules, includes
// other files, restricts the process to approved algorithms (no MD5) or is missing changes
// nothing, and reading one is not safe when memory runs out. Two things would read it: the
// process's default context, on its first use, and every EVP digest initialisation, which first
// looks for an engine serving the algorithm and loads the configuration for that look-up, even on
// a context of one's own. So nothing here calls EVP_Digest* or touches the default context, and
// no process-wide setting is made: an application's own use of OpenSSL is left as it was.
//
// The provider and each algorithm's functions are set up once, checked against a known digest,
// and kept for the life of the process (never freed: a static object's destructor may still hash
// at exit). What fails to be set up is not kept, so the next call tries again: a set-up refused
// for want of memory succeeds once memory is back.

// The functions of one digest implementation of the provider.
struct Functions {
  OSSL_FUNC_digest_newctx_fn* newContext = nullptr;
  OSSL_FUNC_digest_init_fn* init = nullptr;
  OSSL_FUNC_digest_update_fn* update = nullptr;
  OSSL_FUNC_digest_final_fn* final = nullptr;
  OSSL_FUNC_digest_freectx_fn* freeContext = nullptr;
  void* provider = nullptr;  // the provider's own context, which newContext takes
};

struct Algorithm {
  const char* name;       // one of the provider's names for it
  const char* abcDigest;  // its digest of "abc", which it must give before it is kept
  std::atomic<bool> ready{false};
  Functions functions;  // written once under setUpLock(), before `ready`
};

constexpr std::size_t kAlgorithms = 3;
constinit std::array<Algorithm, kAlgorithms> algorithms{{
    {"MD5", "900150983cd24fb0d6963f7d28e17f72", {false}, {}},
    {"SHA1", "a9993e364706816aba3e25717850c26c9cd0d89d", {false}, {}},
    {"SHA256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", {false}, {}},
}};

std::size_t indexOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return 0;
    case DigestAlgorithm::SHA1:
      return 1;
    case DigestAlgorithm::SHA256:
      break;
  }
  return 2;
}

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

// Writes the digits of `size` bytes to `digits`, two for each.
void writeLowerHex(const unsigned char* bytes, std::size_t size, char* digits) noexcept {
  for (std::size_t i = 0; i < size; ++i) {
    std::memcpy(digits + 2 * i, &kHexPairs[2 * std::size_t{bytes[i]}], 2);
  }
}

std::string toLowerHex(const unsigned char* bytes, std::size_t size) {
  std::string out(2 * size, '\0');
  writeLowerHex(bytes, size, out.data());
  return out;
}

bool isLowerHexOf(std::string_view hex, const unsigned char* bytes, std::size_t size) {
  if (hex.size() != 2 * size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (std::memcmp(&kHexPairs[2 * std::size_t{bytes[i]}], &hex[2 * i], 2) != 0) return false;
  }
  return true;
}

// Why a set-up, or a digest, did not come about.
enum class Outcome { Done, OutOfMemory, Unavailable };

// Empties the thread's queue of errors, which the library fills as it fails, so that nothing
// accumulates there; tells whether the last error was for want of memory.
Outcome clearErrors(Outcome otherwise) noexcept {
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE ? Outcome::OutOfMemory : otherwise;
}

// Serialises the set-ups; never destroyed, as a hash may come from a destructor at exit.
std::mutex& setUpLock() {
  static base::NeverDestroyed<std::mutex> lock;
  return *lock;
}

// The default provider in the context of pipette's own, loaded by the first set-up that succeeds.
// Guarded by setUpLock().
OSSL_PROVIDER* defaultProvider = nullptr;

Outcome loadDefaultProvider() noexcept {
  if (defaultProvider != nullptr) return Outcome::Done;
  OSSL_LIB_CTX* const context = OSSL_LIB_CTX_new();
  if (context == nullptr) return clearErrors(Outcome::OutOfMemory);
  OSSL_PROVIDER* const provider = OSSL_PROVIDER_load(context, "default");
  if (provider == nullptr) {
    OSSL_LIB_CTX_free(context);
    return clearErrors(Outcome::Unavailable);
  }
  defaultProvider = provider;
  return Outcome::Done;
}

// Whether the provider's list of names, "NAME:NAME:...", holds `name` (in any case of ASCII
// letters, as the provider's names are compared).
bool namesHold(std::string_view names, std::string_view name) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  while (!names.empty()) {
    const std::size_t end = std::min(names.find(':'), names.size());
    const std::string_view one = names.substr(0, end);
    if (one.size() == name.size() &&
        std::equal(one.begin(), one.end(), name.begin(), [&](char a, char b) {
          return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
        })) {
      return true;
    }
    names.remove_prefix(std::min(end + 1, names.size()));
  }
  return false;
}

// The functions of the first of the provider's digests named `name` that has them all.
bool functionsNamed(std::string_view name, Functions& out) noexcept {
  int noCache = 0;
  const OSSL_ALGORITHM* const offered =
      OSSL_PROVIDER_query_operation(defaultProvider, OSSL_OP_DIGEST, &noCache);
  bool found = false;
  for (const OSSL_ALGORITHM* a = offered; !found && a != nullptr && a->algorithm_names != nullptr;
       ++a) {
    if (!namesHold(a->algorithm_names, name)) continue;
    Functions f;
    for (const OSSL_DISPATCH* d = a->implementation; d != nullptr && d->function_id != 0; ++d) {
      switch (d->function_id) {
        case OSSL_FUNC_DIGEST_NEWCTX:
          f.newContext = OSSL_FUNC_digest_newctx(d);
          break;
        case OSSL_FUNC_DIGEST_INIT:
          f.init = OSSL_FUNC_digest_init(d);
          break;
        case OSSL_FUNC_DIGEST_UPDATE:
          f.update = OSSL_FUNC_digest_update(d);
          break;
        case OSSL_FUNC_DIGEST_FINAL:
          f.final = OSSL_FUNC_digest_final(d);
          break;
        case OSSL_FUNC_DIGEST_FREECTX:
          f.freeContext = OSSL_FUNC_digest_freectx(d);
          break;
        default:
          break;
      }
    }
    found = f.newContext != nullptr && f.init != nullptr && f.update != nullptr &&
            f.final != nullptr && f.freeContext != nullptr;
    if (found) {
      f.provider = OSSL_PROVIDER_get0_provider_ctx(defaultProvider);
      out = f;
    }
  }
  if (offered != nullptr) OSSL_PROVIDER_unquery_operation(defaultProvider, OSSL_OP_DIGEST, offered);
  return found;
}

// The digest of `bytes` by `f` in `context` (made by f.newContext), its size in `size`.
Outcome digestInto(const Functions& f, void* context, std::string_view bytes,
                   unsigned char (&digest)[EVP_MAX_MD_SIZE], std::size_t& size) noexcept {
  if (f.init(context, nullptr) != 1 ||
      f.update(context, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
      f.final(context, digest, &size, sizeof digest) != 1) {
    return clearErrors(Outcome::Unavailable);
  }
  return Outcome::Done;
}

// Sets the algorithm up unless it is: the provider, its functions, their digest of "abc".
Outcome setUp(Algorithm& algorithm) noexcept {
  const std::lock_guard<std::mutex> lock(setUpLock());
  if (algorithm.ready.load(std::memory_order_acquire)) return Outcome::Done;  // done meanwhile
  if (const Outcome loaded = loadDefaultProvider(); loaded != Outcome::Done) return loaded;
  Functions f;
  if (!functionsNamed(algorithm.name, f)) return clearErrors(Outcome::Unavailable);
  void* const context = f.newContext(f.provider);
  if (context == nullptr) return clearErrors(Outcome::OutOfMemory);
  unsigned char digest[EVP_MAX_MD_SIZE];
  std::size_t size = 0;
  Outcome checked = digestInto(f, context, "abc", digest, size);
  f.freeContext(context);
  if (checked == Outcome::Done && !isLowerHexOf(algorithm.abcDigest, digest, size)) {
    checked = Outcome::Unavailable;
  }
  if (checked != Outcome::Done) return checked;
  algorithm.functions = f;
  algorithm.ready.store(true, std::memory_order_release);
  return Outcome::Done;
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

Error failure(Outcome outcome, DigestAlgorithm algorithm) {
  if (outcome == Outcome::OutOfMemory) return outOfMemory();
  return Error{std::string(commandName(algorithm)) + " digest is not available",
               ErrorCode::Unavailable};
}

// One digest context per thread and algorithm, made on first use and reused by every later call
// on that thread: making and freeing a context per call costs more than hashing a short text. It
// holds nothing between calls that a result could depend on (each call initialises it afresh).
// The per-thread pointers have no destructor: each context is freed when the thread ends, after
// its thread_local objects (whose destructors may still hash) are destroyed (thread_exit.hpp).
// When the thread cannot keep one, a call makes its own.
thread_local std::array<void*, kAlgorithms> threadContexts{};
thread_local bool threadEnded = false;

template <std::size_t I>
void freeThreadContext(void* context) noexcept {
  algorithms[I].functions.freeContext(context);
  threadContexts[I] = nullptr;
  threadEnded = true;
}

constinit std::array<base::ThreadExitKey, kAlgorithms> contextKeys;
const base::ThreadExitKey::Owner md5KeyOwner(contextKeys[0], freeThreadContext<0>);
const base::ThreadExitKey::Owner sha1KeyOwner(contextKeys[1], freeThreadContext<1>);
const base::ThreadExitKey::Owner sha256KeyOwner(contextKeys[2], freeThreadContext<2>);

// The context of one call: the thread's own, or one made for the call alone (null when no memory
// is left for it).
class CallContext {
 public:
  CallContext(const Functions& f, std::size_t index) noexcept
      : f_(f), context_(threadContexts[index]) {
    if (context_ != nullptr) return;
    context_ = f.newContext(f.provider);
    if (context_ != nullptr && !threadEnded && contextKeys[index].releaseAtThreadExit(context_)) {
      threadContexts[index] = context_;
    } else {
      owned_ = true;
    }
  }
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;
  ~CallContext() {
    if (owned_ && context_ != nullptr) f_.freeContext(context_);
  }
  [[nodiscard]] void* get() const noexcept { return context_; }

 private:
  const Functions& f_;
  void* context_;
  bool owned_ = false;
};

// The digest of `bytes` into `digest`, its size into `size`; or why there is none.
[[gnu::always_inline]] inline std::optional<Error> digestOf(
    DigestAlgorithm algorithm, std::string_view bytes, unsigned char (&digest)[EVP_MAX_MD_SIZE],
    std::size_t& size) {
  const std::size_t index = indexOf(algorithm);
  Algorithm& a = algorithms[index];
  if (!a.ready.load(std::memory_order_acquire)) {
    if (const Outcome made = setUp(a); made != Outcome::Done) return failure(made, algorithm);
  }
  const CallContext context(a.functions, index);
  if (context.get() == nullptr) {
    ERR_clear_error();
    return outOfMemory();
  }
  if (const Outcome done = digestInto(a.functions, context.get(), bytes, digest, size);
      done != Outcome::Done) {
    return failure(done, algorithm);
  }
  return std::nullopt;
}

}  // namespace

Result hexDigest(DigestAlgorithm algorithm, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  std::size_t size = 0;
  if (std::optional<Error> error = digestOf(algorithm, bytes, digest, size)) {
    return std::move(*error);
  }
  return Result(toLowerHex(digest, size));
}

std::optional<Error> hexDigest(DigestAlgorithm algorithm, std::string_view bytes,
                               std::string& out) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  std::size_t size = 0;
  if (std::optional<Error> error = digestOf(algorithm, bytes, digest, size)) return error;
  char digits[2 * EVP_MAX_MD_SIZE];
  writeLowerHex(digest, size, digits);
  out.assign(digits, 2 * size);
  return std::nullopt;
}

}  // namespace pipette::data
