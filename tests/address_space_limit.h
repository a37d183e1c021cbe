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

// The bytes of address space this process holds now; 0 when unknown.
inline uint64_t address_space_in_use()
{
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

// For its lifetime, this process's address space may grow by `headroom`
// bytes at most: for a piece of a test that needs the whole program (its
// windows and threads), which a child process cannot have. Every thread's
// allocations count, so the headroom leaves room for what runs beside.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(uint64_t headroom)
    {
        const uint64_t in_use = address_space_in_use();
        if (in_use == 0 || getrlimit(RLIMIT_AS, &before_) != 0)
            return;
        const rlimit r{rlim_t(in_use + headroom), before_.rlim_max};
        set_ = setrlimit(RLIMIT_AS, &r) == 0;
    }
    ~AddressSpaceCap()
    {
        if (set_)
            setrlimit(RLIMIT_AS, &before_);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool is_set() const { return set_; }

private:
    rlimit before_{};
    bool set_ = false;
};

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
        const uint64_t in_use = address_space_in_use();
        const rlimit r{rlim_t(in_use + headroom), rlim_t(in_use + headroom)};
        if (in_use == 0 || setrlimit(RLIMIT_AS, &r) != 0)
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
