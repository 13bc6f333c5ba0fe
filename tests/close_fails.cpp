// For the tests only, loaded with LD_PRELOAD: closing Twinflux.dat fails with
// EDQUOT once the file is closed, as a quota or an NFS server reports a write
// it refused only at the close. Every other file closes as usual.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool is_table(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) {
        return false;
    }
    target[n] = '\0';
    const char* name = std::strrchr(target, '/');
    return name != nullptr && std::strcmp(name + 1, "Twinflux.dat") == 0;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fclose(FILE* file)
{
    static const auto real = next<int (*)(FILE*)>("fclose");
    const bool table = is_table(fileno(file));
    const int result = real(file);
    if (table) {
        errno = EDQUOT;
        return EOF;
    }
    return result;
}

// The same for a table written with write() and close().
extern "C" int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    const bool table = is_table(fd);
    const int result = real(fd);
    if (table) {
        errno = EDQUOT;
        return -1;
    }
    return result;
}
