// For the tests only, loaded with LD_PRELOAD: the forks that
// TWINFLUX_FAILED_FORKS lists by number fail, as at a process limit, which
// root (as CI runs) never meets: "1" fails the first with EAGAIN, "1 2=ENOMEM"
// the second too, with ENOMEM. The variable is taken out of the environment
// at the first fork, so that the commands started, which load this library
// too, fork as usual.
//
// With TWINFLUX_FORK_COUNTER naming a file, the numbers count instead every
// process that any process of the run starts (fork, and the C library's
// popen and system, which start theirs without calling fork), all of them
// loading this library: the file grows by a byte for each, so that "7" fails
// the run's seventh, whichever process starts it.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// The error the creation numbered count fails with, or 0.
int failure_of(int count, const std::string& failing)
{
    std::istringstream entries(failing);
    for (std::string entry; entries >> entry;) {
        const std::size_t equals = entry.find('=');
        if (std::atoi(entry.substr(0, equals).c_str()) == count) {
            return equals != std::string::npos && entry.substr(equals + 1) == "ENOMEM" ? ENOMEM : EAGAIN;
        }
    }
    return 0;
}

// The error this process creation fails with, or 0.
int next_failure()
{
    static std::string failing;
    static bool read = false;
    static int count = 0;
    static const char* counter = nullptr;
    if (!read) {
        read = true;
        counter = std::getenv("TWINFLUX_FORK_COUNTER");
        const char* const list = std::getenv("TWINFLUX_FAILED_FORKS");
        failing = list != nullptr ? list : "";
        if (counter == nullptr) {
            unsetenv("TWINFLUX_FAILED_FORKS");
        }
    }
    if (counter == nullptr) {
        return failure_of(++count, failing);
    }
    const int fd = open(counter, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
    flock(fd, LOCK_EX);
    struct stat st {};
    fstat(fd, &st);
    (void)!write(fd, "f", 1);
    close(fd);  // which unlocks it
    return failure_of(static_cast<int>(st.st_size) + 1, failing);
}

} // namespace

extern "C" pid_t fork()
{
    static const auto real = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
    if (const int error = next_failure(); error != 0) {
        errno = error;
        return -1;
    }
    return real();
}

extern "C" FILE* popen(const char* command, const char* mode)
{
    static const auto real = reinterpret_cast<FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "popen"));
    if (std::getenv("TWINFLUX_FORK_COUNTER") != nullptr) {
        if (const int error = next_failure(); error != 0) {
            errno = error;
            return nullptr;
        }
    }
    return real(command, mode);
}

extern "C" int system(const char* command)
{
    static const auto real = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "system"));
    if (command != nullptr && std::getenv("TWINFLUX_FORK_COUNTER") != nullptr) {
        if (const int error = next_failure(); error != 0) {
            errno = error;
            return -1;
        }
    }
    return real(command);
}
