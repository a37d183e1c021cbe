#pragma once
// Writes fail past a number of bytes while a FileSizeLimit lives: a disc that
// is full. Root ignores file modes, so only a limit like this makes a write fail.
// Each write that meets the limit is counted, so a test can also tell that
// nothing tried to write that far.
#include <atomic>
#include <csignal>
#include <sys/resource.h>

namespace zv_test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        hits() = 0;
        // A caught SIGXFSZ lets the write fail with EFBIG, as an ignored one does.
        old_signal_ = std::signal(SIGXFSZ, [](int) { ++hits(); });
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Writes that met the limit since this limit was set.
    static int writes_past_limit() { return hits(); }

private:
    static std::atomic<int>& hits()
    {
        static std::atomic<int> count{0};
        return count;
    }
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

}  // namespace zv_test
