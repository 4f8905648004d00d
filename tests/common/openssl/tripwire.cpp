// tripwire: an OpenSSL provider module that must never be loaded. The test configurations of
// OpenSSL (modules.cnf) name it as a provider to activate, so a process that reads such a
// configuration loads it, and it ends that process at once with exit status 86 and a message:
// pipette reads no OpenSSL configuration, and a test run under one shows that it does not.
#include <unistd.h>

#include <cstring>

namespace {

[[gnu::constructor]] void refuseToBeLoaded() {
  constexpr const char kMessage[] =
      "tripwire: the host's OpenSSL configuration was read (it loaded this provider module)\n";
  (void)!::write(STDERR_FILENO, kMessage, std::strlen(kMessage));
  ::_exit(86);
}

}  // namespace
