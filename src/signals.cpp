/*
 * Swaps in the run's dispositions, learning each inherited one from the handler std::signal
 * returns, and only queries SIGINT and the mask.
 */
#include "signals.h"

#include <csignal>

ReceivedSignals set_signal_dispositions()
{
    ReceivedSignals received;
#if defined(SIGXFSZ)
    received.file_size_ignored = std::signal(SIGXFSZ, SIG_IGN) == SIG_IGN;
#endif
#if defined(SIGPIPE)
    received.pipe_ignored = std::signal(SIGPIPE, SIG_IGN) == SIG_IGN;
#endif
#if defined(SIGCHLD)
    received.child_ignored = std::signal(SIGCHLD, SIG_DFL) == SIG_IGN;
#endif
#if TWINFLUX_POSIX_SIGNALS
    struct sigaction interrupt {};
    received.interrupt_ignored = sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler == SIG_IGN;
    // With a null set, SIG_BLOCK has no effect: the call just copies out the current mask.
    sigprocmask(SIG_BLOCK, nullptr, &received.mask);
#endif
    return received;
}
