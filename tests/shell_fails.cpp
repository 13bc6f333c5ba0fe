// For the tests only, loaded with LD_PRELOAD: the shells (sh, dash, bash)
// that TWINFLUX_FAILED_SHELLS lists by number, counted across every process
// in the file that TWINFLUX_SHELL_COUNTER names (a byte a shell), end as they
// start, with status 127 and no output, as a shell that could not be started
// ends for the program that asked for it (popen, system).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" char* program_invocation_short_name;

namespace {

__attribute__((constructor)) void fail_if_listed()
{
    const char* const name = program_invocation_short_name;
    const char* const counter = std::getenv("TWINFLUX_SHELL_COUNTER");
    if (counter == nullptr || (std::strcmp(name, "sh") != 0 && std::strcmp(name, "dash") != 0 && std::strcmp(name, "bash") != 0)) {
        return;
    }
    const int fd = open(counter, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    flock(fd, LOCK_EX);
    struct stat st {};
    fstat(fd, &st);
    (void)!write(fd, "s", 1);
    close(fd);  // which unlocks it
    const char* const list = std::getenv("TWINFLUX_FAILED_SHELLS");
    std::istringstream failing(list != nullptr ? list : "");
    for (long n; failing >> n;) {
        if (n == static_cast<long>(st.st_size) + 1) {
            _exit(127);
        }
    }
}

} // namespace
