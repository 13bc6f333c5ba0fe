// For the tests only, loaded with LD_PRELOAD: the forks that
// TWINFLUX_FAILED_FORKS lists by number fail, as at a process limit, which
// root (as CI runs) never meets: "1" fails the first with EAGAIN, "1 2=ENOMEM"
// the second too, with ENOMEM. The variable is taken out of the environment
// at the first fork, so that the commands started, which load this library
// too, fork as usual.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" pid_t fork()
{
    static const auto real = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
    static std::string failing;
    static bool read = false;
    static int count = 0;
    if (!read) {
        read = true;
        const char* const list = std::getenv("TWINFLUX_FAILED_FORKS");
        failing = list != nullptr ? list : "";
        unsetenv("TWINFLUX_FAILED_FORKS");
    }
    ++count;
    std::istringstream entries(failing);
    for (std::string entry; entries >> entry;) {
        const std::size_t equals = entry.find('=');
        if (std::atoi(entry.substr(0, equals).c_str()) == count) {
            errno = equals != std::string::npos && entry.substr(equals + 1) == "ENOMEM" ? ENOMEM : EAGAIN;
            return -1;
        }
    }
    return real();
}
