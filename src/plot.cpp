#include "plot.h"

#if defined(_WIN32)

#include <cstdlib>

int run_command(const char* /*shell*/, const char* command)
{
    return std::system(command);
}

int exit_status(int wait_status)
{
    return wait_status;
}

#elif defined(__wasi__)

// WebAssembly has no command processor, so nothing can draw the table.
int run_command(const char* /*shell*/, const char* /*command*/)
{
    return -1;
}

int exit_status(int wait_status)
{
    return wait_status;
}

#else

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

extern char** environ;

int run_command(const char* shell, const char* command)
{
    // Some posix_spawn implementations (and qemu-user) report a shell that
    // cannot run as its exit code 127, like a missing command.
    if (access(shell, X_OK) != 0) {
        return -1;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
        sigaddset(&defaults, signal);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return -1;
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char name[] = "sh";
    char option[] = "-c";
    char* const arguments[] = {name, option, const_cast<char*>(command), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, shell, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

int exit_status(int wait_status)
{
    if (wait_status == -1) {
        return -1;
    }
    if (WIFSIGNALED(wait_status)) {
        return 128 + WTERMSIG(wait_status);
    }
    return WEXITSTATUS(wait_status);
}

#endif

int launch_plots()
{
    // The shell that std::system uses on every POSIX system (Windows takes COMSPEC's).
    const char* const shell = "/bin/sh";
    run_command(shell, PLOT_COMMANDS[0]);
    return exit_status(run_command(shell, PLOT_COMMANDS[1]));
}
