#include "plot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)

#include <cstdlib>

namespace {

// The command processor's name, for a message.
const char* command_processor()
{
    const char* const comspec = std::getenv("COMSPEC");
    return comspec != nullptr ? comspec : "cmd.exe";
}

} // namespace

int run_command(const char* /*shell*/, const char* command, ReceivedSignals /*received*/)
{
    return std::system(command);
}

int exit_status(int wait_status)
{
    return wait_status;
}

#elif defined(__wasi__)

// WebAssembly has no command processor, so nothing can draw the table.
int run_command(const char* /*shell*/, const char* /*command*/, ReceivedSignals /*received*/)
{
    errno = ENOSYS;
    return -1;
}

int exit_status(int wait_status)
{
    return wait_status;
}

#else

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Sets signal to the default or to ignored; safe between fork and exec.
void set_disposition(int signal, bool ignored)
{
    struct sigaction action {};
    action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Whether the shell at shell runs at all: a shell whose own loader fails (a
// memory limit below its libraries, a library missing) ends with 127 before
// it reads its command, as it does for a command it cannot find. Asked only
// after a 127; where it cannot be asked, the 127 stands.
bool shell_runs(const char* shell)
{
    char name[] = "sh";
    char option[] = "-c";
    char command[] = "exit 0";
    char* const arguments[] = {name, option, command, nullptr};
    const pid_t child = fork();
    if (child < 0) {
        return true;
    }
    if (child == 0) {
        execve(shell, arguments, environ);
        _exit(126);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return true;
        }
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

} // namespace

int run_command(const char* shell, const char* command, ReceivedSignals received)
{
    // Some emulators (qemu-user) report a shell that cannot run as its exit
    // code 127, like a missing command.
    if (access(shell, X_OK) != 0) {
        return -1;
    }
    // The child reports a failed exec through this pipe; it closes at the exec.
    int report[2];
    if (pipe(report) != 0) {
        return -1;
    }
    fcntl(report[1], F_SETFD, FD_CLOEXEC);
    char name[] = "sh";
    char option[] = "-c";
    char* const arguments[] = {name, option, const_cast<char*>(command), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        errno = error;
        return -1;
    }
    if (child == 0) {
        // Only what the program changed goes back; SIGINT and SIGQUIT are as received.
        set_disposition(SIGPIPE, received.pipe_ignored);
        set_disposition(SIGXFSZ, received.file_size_ignored);
        set_disposition(SIGCHLD, received.child_ignored);
        sigprocmask(SIG_SETMASK, &received.mask, nullptr);
        // Started with Ctrl-C ignored (a script's & job), the run draws on
        // when it comes; but gnuplot catches SIGINT itself and abandons the
        // plot. In a process group of its own the terminal's Ctrl-C, sent
        // to the foreground group, cannot reach it.
        if (received.interrupt_ignored) {
            setpgid(0, 0);
            // That group is a background group of the program's terminal,
            // if it has one, and no shell's job control knows it: stopped
            // by the terminal (a line written under "stty tostop", a read)
            // it would never be continued, and the run would never end. So
            // the terminal never stops it: it writes as the program could,
            // and a read from the terminal fails (EIO), an end of input.
            // Without a terminal nothing sends these, and nothing changes.
            const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
            if (terminal >= 0) {
                close(terminal);
                set_disposition(SIGTTOU, true);
                set_disposition(SIGTTIN, true);
            }
        }
        close(report[0]);
        execve(shell, arguments, environ);
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int exec_error = 0;
    ssize_t got = 0;
    while ((got = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        errno = exec_error;
        return -1;
    }
    // 127 is the shell's "no such command", unless the shell never ran.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && !shell_runs(shell)) {
#if defined(ELIBACC)
        errno = ELIBACC;
#else
        errno = ENOEXEC;
#endif
        return -1;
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

#if TWINFLUX_POSIX_SIGNALS
#include <string.h>  // strsignal
#include <sys/wait.h>
#endif

#if !defined(_WIN32)
namespace {

// The shell that std::system uses on every POSIX system.
const char* command_processor()
{
    return "/bin/sh";
}

} // namespace
#endif

int launch_plots(ReceivedSignals received, const char* shell)
{
    shell = shell != nullptr ? shell : command_processor();
    [[maybe_unused]] const int first = run_command(shell, PLOT_COMMANDS[0], received);
    [[maybe_unused]] const int first_error = errno;
#if TWINFLUX_POSIX_SIGNALS
    // A gnuplot killed outright (the OOM killer, a crash, a limit) cannot say
    // so itself, and the status that follows is the second's. The shell
    // reports its command's death as 128 + N (dash adds a word such as
    // "Killed"), or dies of it too.
    const int killed_by = first == -1 ? 0
        : WIFSIGNALED(first) ? WTERMSIG(first)
        : WEXITSTATUS(first) > 128 && WEXITSTATUS(first) < 128 + NSIG ? WEXITSTATUS(first) - 128 : 0;
    if (killed_by != 0) {
        std::fprintf(stderr, "twinflux: %s was killed by signal %d (%s)\n", PLOT_COMMANDS[0], killed_by,
                     strsignal(killed_by));
    }
#endif
    const int second = run_command(shell, PLOT_COMMANDS[1], received);
    [[maybe_unused]] const int second_error = errno;
#if !defined(__wasi__)  // which has no command processor to start
    // One line: the shell, when neither command started; else the command
    // that did not (a process limit may stop one alone), with its own reason.
    if (first == -1 && second == -1) {
        std::fprintf(stderr, "twinflux: cannot start %s: %s\n", shell, std::strerror(first_error));
    } else if (first == -1 || second == -1) {
        std::fprintf(stderr, "twinflux: cannot start %s for %s: %s\n", shell, PLOT_COMMANDS[first == -1 ? 0 : 1],
                     std::strerror(first == -1 ? first_error : second_error));
    }
#endif
    return exit_status(second);
}
