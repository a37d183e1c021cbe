/*
 * Runs FcInit once on a StartUpWorker thread and sets an atomic flag, which font_config_warmed_up
 * reads, when it finishes.
 */
#include "system/font_config_warm_up.h"

#include "system/start_up_worker.h"

#include <fontconfig/fontconfig.h>

#include <atomic>

namespace zv {

namespace {

std::atomic<bool> warmed_up{false};

}  // namespace

void warm_up_font_config()
{
    static StartUpWorker worker;
    worker.start_once([] {
        FcInit();
        warmed_up = true;
    });
}

bool font_config_warmed_up()
{
    return warmed_up;
}

}  // namespace zv
