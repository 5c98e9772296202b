// A process that has turned its core dumps off leaves nothing of its memory behind when it
// crashes: no core file of any size, and no other process of the account may read it.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core_dumps.h"

namespace orvex {
namespace {

TEST(CoreDumps, TurnedOffForGoodAndTheProcessIsNotDumpable) {
    // In a child, so that this test program keeps its own settings.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        if (!turnOffCoreDumps()) failures |= 1;
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        if (limit.rlim_cur != 0 || limit.rlim_max != 0) failures |= 2;
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) failures |= 4;
        // The hard limit is gone too: the process cannot raise it again.
        const rlimit again{RLIM_INFINITY, RLIM_INFINITY};
        if (::geteuid() != 0 && ::setrlimit(RLIMIT_CORE, &again) == 0) failures |= 8;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace orvex
