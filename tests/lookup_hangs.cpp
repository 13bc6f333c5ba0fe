// For the tests only, loaded with LD_PRELOAD: a lookup of any name under
// "hangs.invalid" never returns, as with a name server that answers nothing
// and a resolver told to try for long. Every other lookup is the real one.

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    static const auto real = reinterpret_cast<int (*)(const char*, const char*, const struct addrinfo*,
                                                      struct addrinfo**)>(dlsym(RTLD_NEXT, "getaddrinfo"));
    const char* const tail = "hangs.invalid";
    const std::size_t length = node != nullptr ? std::strlen(node) : 0;
    if (length >= std::strlen(tail) && std::strcmp(node + length - std::strlen(tail), tail) == 0) {
        for (;;) {
            pause();
        }
    }
    return real(node, service, hints, result);
}
