// For the tests only, loaded with LD_PRELOAD: each select() and alarm() that
// a perl (the display check) calls is written, as asked, to the file that
// TWINFLUX_WAITS_LOG names, one line each ("<pid> select <seconds>", "<pid>
// alarm <seconds>"; a select without a limit as -1), then done as asked;
// after each select with a limit, what the kernel left of it ("<pid> left
// <seconds>"); and each perl started ("<pid> started 0").
// A test reads the check's own limits there, which no busy machine blurs as
// it does the time the check takes.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" char* program_invocation_short_name;

namespace {

void log_wait(const char* what, double seconds)
{
    const char* const log = std::getenv("TWINFLUX_WAITS_LOG");
    if (log == nullptr || std::strcmp(program_invocation_short_name, "perl") != 0) {
        return;
    }
    const int saved = errno;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%ld %s %.6f\n", static_cast<long>(getpid()), what, seconds);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, line, static_cast<std::size_t>(n));
        close(fd);
    }
    errno = saved;
}

__attribute__((constructor)) void log_start()
{
    log_wait("started", 0);
}

} // namespace

extern "C" int select(int n, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout)
{
    static const auto real =
        reinterpret_cast<int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*)>(dlsym(RTLD_NEXT, "select"));
    const auto seconds = [timeout] {
        return static_cast<double>(timeout->tv_sec) + static_cast<double>(timeout->tv_usec) / 1e6;
    };
    log_wait("select", timeout == nullptr ? -1.0 : seconds());
    const int found = real(n, read, write, except, timeout);
    if (timeout != nullptr) {
        log_wait("left", seconds());
    }
    return found;
}

extern "C" unsigned alarm(unsigned seconds)
{
    static const auto real = reinterpret_cast<unsigned (*)(unsigned)>(dlsym(RTLD_NEXT, "alarm"));
    log_wait("alarm", seconds);
    return real(seconds);
}
