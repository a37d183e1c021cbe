// The print plugin's one exported function: everything else in it is hidden.
#include "output/print_module.h"

namespace {

int32_t run_traced_session(const zv::PrintSessionRequest& request, zv::EtPrintProgress progress, void* user,
                           const QString& trace_path, QString* cause)
{
    zv::PrintTrace trace(trace_path);
    return zv::run_print_session(request, progress, user, trace, cause);
}

const zv::PrintModule kModule{zv::kPrintModuleInterfaceVersion, &run_traced_session};

}  // namespace

extern "C" __attribute__((visibility("default"))) const zv::PrintModule* zv_print_module()
{
    return &kModule;
}
