#include "dicom/dicom_dictionary_warm_up.h"

#include "system/start_up_worker.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

namespace zv {

void warm_up_dicom_dictionary()
{
    // Joined at the end, before DCMTK's own globals go.
    static StartUpWorker worker;
    // Asking whether it is loaded takes the dictionary's read lock, which
    // loads it on first use.
    worker.start_once([] { dcmDataDict.isDictionaryLoaded(); });
}

}  // namespace zv
