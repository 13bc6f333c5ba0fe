#include "plot.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

int launch_plots()
{
    std::system(PLOT_COMMANDS[0]);
    return exit_status(std::system(PLOT_COMMANDS[1]));
}

int exit_status(int system_result)
{
#if defined(_WIN32)
    return system_result;
#else
    if (system_result == -1) {
        return -1;
    }
    if (WIFSIGNALED(system_result)) {
        return 128 + WTERMSIG(system_result);
    }
    return WEXITSTATUS(system_result);
#endif
}
