/*
 * Ends the processes below the caller on Linux by following parent links in /proc; elsewhere it
 * does nothing. Each round stops and kills the tree, then reaps. Further rounds, ten at most,
 * catch what is still listed.
 */
#include "descendants.h"

#if defined(__linux__)
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The processes whose parent is pid, from /proc.
std::vector<pid_t> children_of(pid_t pid)
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long child = std::strtol(entry->d_name, &end, 10);
        if (child <= 0 || *end != '\0') {
            continue;
        }
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/stat");
        std::string stat;
        std::getline(in, stat);
        // In "7 (a) b) S 3" the last parenthesis leaves " S 3", so the parent is 3.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        long parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == pid) {
            found.push_back(static_cast<pid_t>(child));
        }
    }
    closedir(proc);
    return found;
}

// Stops pid's descendants first, so that none starts another, then kills them.
void kill_descendants(pid_t pid)
{
    for (const pid_t child : children_of(pid)) {
        kill(child, SIGSTOP);
        kill_descendants(child);
        // Killed only after its own descendants: while it is merely stopped they still name it as
        // parent, so the walk finds them.
        kill(child, SIGKILL);
    }
}

} // namespace

void end_descendants()
{
    for (int round = 0; round < 10 && !children_of(getpid()).empty(); ++round) {
        kill_descendants(getpid());
        // A killed child stays in /proc as a zombie until collected, and would keep the loop
        // going; WNOHANG avoids blocking on one still dying.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const timespec pause = {0, 20000000};
        nanosleep(&pause, nullptr);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

#else

void end_descendants() {}

#endif
