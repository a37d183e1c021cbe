#include "system/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zv {

namespace {

std::atomic<bool> warmed_up{false};

// Joins the worker at the end, before the process's globals go.
struct Worker {
    std::thread thread;
    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }
};

}  // namespace

void warm_up_font_config()
{
    static Worker worker;
    static std::once_flag once;
    std::call_once(once, [] {
        worker.thread = std::thread([] {
            FcInit();
            warmed_up = true;
        });
    });
}

bool font_config_warmed_up()
{
    return warmed_up;
}

}  // namespace zv
