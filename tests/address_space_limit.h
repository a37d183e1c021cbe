#pragma once
// Runs a piece of a test in a child process whose address space may grow by
// a given number of bytes at most: what a small machine or a fuzzer's memory
// limit allows. A reader that would take more fails there instead of
// passing on a machine with memory to spare.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv_test {

// Code of a child whose body threw: the exception does not run on into the
// rest of the test program in the child.
inline constexpr int kChildThrew = 253;

// The child's exit code (body's result), or minus the signal that ended it;
// a child still running after `seconds` ends with SIGALRM.
inline int run_with_address_limit(uint64_t headroom, const std::function<int()>& body, unsigned seconds = 120)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1000;
    if (pid == 0) {
        unsigned long long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%llu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages * uint64_t(sysconf(_SC_PAGESIZE)) + headroom);
        const rlimit r{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0)
            _exit(254);
        alarm(seconds);
        int code = kChildThrew;
        try {
            code = body();
        } catch (...) {
            std::fputs("run_with_address_limit: the child's body threw\n", stderr);
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1001;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace zv_test
