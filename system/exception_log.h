#pragma once
// Handlers that must not let an exception escape still say what they caught:
// call log_caught from the catch block, or run the work through guarded().
#include <utility>

namespace zv {

// Writes the exception in flight (its what() when it has one) to the log,
// naming where it was caught. Call only inside a catch block.
void log_caught(const char* where) noexcept;

// Runs work; an exception is logged and reported as false.
template <class Work>
bool guarded(const char* where, Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        log_caught(where);
        return false;
    }
}

}  // namespace zv
