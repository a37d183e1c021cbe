#include "dicom/dicom_dictionary_warm_up.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <mutex>
#include <thread>

namespace zv {

namespace {

// Joins the worker at the end, before DCMTK's own globals go.
struct Worker {
    std::thread thread;
    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }
};

}  // namespace

void warm_up_dicom_dictionary()
{
    static Worker worker;
    static std::once_flag once;
    std::call_once(once, [] {
        // Asking whether it is loaded takes the dictionary's read lock, which
        // loads it on first use.
        worker.thread = std::thread([] { dcmDataDict.isDictionaryLoaded(); });
    });
}

}  // namespace zv
