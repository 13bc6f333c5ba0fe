/*
 * Runs a program in a forked child and gathers what it did. start_program redirects the child's
 * output to two files named after its working directory, applies the options and execs;
 * finish_program waits, turns the wait status into one number, then reads and removes those files.
 * Both must therefore get the same dir, which besides the pid is their one link. The other
 * functions poll, make folders, read and write files and quote for the shell, and one writes a
 * shell script that the child finds through the PATH set from its options.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

double wait_seconds()
{
    return std::string(TWINFLUX_EMULATOR).empty() ? 60 : 240;
}

bool eventually(const std::function<bool()>& done, double seconds, double poll)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The condition is asked before the clock, so it runs at least once even with seconds at
        // 0, and one that came true during the last sleep still counts.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        usleep(static_cast<useconds_t>(poll * 1e6));
    }
}

std::string read_line(int fd, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait = {fd, POLLIN, 0};
        // A negative timeout would make poll wait for ever, so the time left is checked first.
        // Less than 1 ms left is cut to 0 and ends the wait.
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return line;
        }
        char c;
        // One byte at a time, so that nothing after the newline is taken from fd and the next call
        // starts at the next line. An empty result may be an empty line, the end or the deadline.
        if (read(fd, &c, 1) != 1 || c == '\n') {
            return line;
        }
        line += c;
    }
}

std::string make_temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "twinflux-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

RunOptions on_path(const std::string& path, std::vector<std::string> env)
{
    RunOptions options;
    options.path = path;
    options.env = std::move(env);
    return options;
}

pid_t start_program(const std::string& exe, const std::string& dir, const RunOptions& options)
{
    // The captured output lives beside dir, so that dir holds only what the program made.
    const std::string out_path = dir + ".out";
    const std::string err_path = dir + ".err";
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // Opened before chdir, so a relative dir still means the caller's; a relative exe is
        // looked up after it, from dir.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        // The mounts are made private first, or the bind over /bin/sh could spread to the
        // namespace the child came from.
        if (options.without_shell &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("/dev/null", "/bin/sh", nullptr, MS_BIND, nullptr) != 0)) {
            _exit(125);
        }
        // The order matters: clearing comes first, then PATH, then the entries, so a "PATH=..."
        // entry wins over options.path.
        if (options.empty_env) {
            clearenv();
        }
        if (!options.path.empty()) {
            setenv("PATH", options.path.c_str(), 1);
        }
        for (const std::string& entry : options.env) {
            // Split at the first '=': "A=b=c" sets A to "b=c", and "A=" sets it to nothing rather
            // than removing it.
            const std::size_t eq = entry.find('=');
            if (eq == std::string::npos) {
                unsetenv(entry.c_str());
            } else {
                setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
            }
        }
        if (options.file_size_limit >= 0) {
            const rlim_t limit = static_cast<rlim_t>(options.file_size_limit);
            const struct rlimit fsize = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) {
                _exit(126);
            }
        }
        if (options.open_files_limit >= 0) {
            // Lowering the limit closes nothing that is already open. With a limit of 4 and these
            // closed, the program has just descriptor 3 left to open.
            for (int fd = 3; fd < 1024; ++fd) {
                close(fd);
            }
            const rlim_t limit = static_cast<rlim_t>(options.open_files_limit);
            const struct rlimit nofile = {limit, limit};
            if (setrlimit(RLIMIT_NOFILE, &nofile) != 0) {
                _exit(126);
            }
        }
        // An ignored signal stays ignored across exec, while a handler would be reset.
        for (const int signal : options.ignored) {
            std::signal(signal, SIG_IGN);
        }
        // Done before exec, since a parent may not move a child that has already called it.
        if (options.own_group || options.time_limit > 0) {
            setpgid(0, 0);
        }
        const std::string emulator = TWINFLUX_EMULATOR;
        if (emulator.empty()) {
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(emulator.c_str(), emulator.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        }
        // Reached when exec failed. _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        _exit(127);
    }
    if (options.own_group || options.time_limit > 0) {
        setpgid(pid, pid);  // also here, so that the group exists once this returns
    }
    return pid;
}

RunResult finish_program(pid_t pid, const std::string& dir, double time_limit)
{
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    RunResult result;
    int wstatus = 0;
    if (time_limit > 0) {
        while (waitpid(pid, &wstatus, WNOHANG) == 0) {
            if (elapsed() > time_limit) {
                // The negative pid means the group that pid leads, so the program's own children
                // die with it.
                kill(-pid, SIGKILL);
                result.timed_out = true;
                // A signal can interrupt waitpid, hence the repeat. The pid must be a child that
                // nobody has collected yet.
                while (waitpid(pid, &wstatus, 0) < 0) {
                }
                break;
            }
            usleep(10000);
        }
    } else {
        while (waitpid(pid, &wstatus, 0) < 0) {
        }
    }
    // Counted from the call to this function, not from the fork.
    result.seconds = elapsed();
    // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = read_file(dir + ".out");
    result.err = read_file(dir + ".err");
    std::filesystem::remove(dir + ".out");
    std::filesystem::remove(dir + ".err");
    return result;
}

RunResult run_program(const std::string& exe, const std::string& dir, const RunOptions& options)
{
    return finish_program(start_program(exe, dir, options), dir, options.time_limit);
}

std::string make_standin_gnuplot(const std::string& first, const std::string& second)
{
    const std::string bin = make_temp_dir();
    const std::string calls = bin + "/calls";
    const std::string script = bin + "/gnuplot";
    // The case looks at the second argument, so one argument is expected before the script's name.
    // Any other name runs no commands but still logs both lines.
    write_file(script, "#!/bin/sh\n"
                       "echo \"start $* $(date +%s%N)\" >> '" + calls + "'\n"
                       "case \"$2\" in\n"
                       "setting.plt) " + first + " ;;\n"
                       "setting2.plt) " + second + " ;;\n"
                       "esac\n"
                       "echo \"end $* $(date +%s%N)\" >> '" + calls + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return bin;
}

std::string standin_path(const std::string& bin)
{
    // The system folders are needed too, as the script itself calls date.
    return bin + ":/usr/bin:/bin";
}

std::string capture(const std::string& command, int* status)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        text.append(buf, n);
    }
    // This is a wait status, not an exit code: exit 1 arrives as 256. It is -1 when popen failed.
    const int result = pipe != nullptr ? pclose(pipe) : -1;
    if (status != nullptr) {
        *status = result;
    }
    return text;
}

std::string shell_quote(const std::string& s)
{
    std::string quoted = "'";
    for (char c : s) {
        // A quote closes the word, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, without an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so a program started next sees
    // the text.
    std::ofstream(path, std::ios::binary) << text;
}
