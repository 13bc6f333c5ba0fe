#include "signals.h"

#include <csignal>

void set_signal_dispositions()
{
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGCHLD)
    std::signal(SIGCHLD, SIG_DFL);
#endif
}
