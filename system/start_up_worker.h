#pragma once
// Work begun once, on a thread of its own, in the program's first steps
// (reading a dictionary or a configuration the first picture will need), and
// joined when the program ends, before the globals that work touches go.
#include <mutex>
#include <thread>
#include <utility>

namespace zv {

class StartUpWorker {
public:
    StartUpWorker() = default;
    StartUpWorker(const StartUpWorker&) = delete;
    StartUpWorker& operator=(const StartUpWorker&) = delete;
    ~StartUpWorker()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // Starts the work at the first call; later calls do nothing.
    template <class Work>
    void start_once(Work&& work)
    {
        std::call_once(once_, [&] { thread_ = std::thread(std::forward<Work>(work)); });
    }

private:
    std::once_flag once_;
    std::thread thread_;
};

}  // namespace zv
