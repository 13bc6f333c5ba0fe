// The tests' main: whatever a test starts ends with it. The process is a
// subreaper, so that a server, a gnuplot or a window left running in the
// background stays its descendant; CTest ends the whole tree at a test's
// TIMEOUT, and at a normal end this main ends what is still running.

#include <gtest/gtest.h>

#include "descendants.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

int main(int argc, char** argv)
{
#if defined(__linux__)
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    end_descendants();
    return result;
}
