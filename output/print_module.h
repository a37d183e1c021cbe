#pragma once
// Film printing's DICOM network session lives in a plugin beside the program
// (libzv_print.so), loaded by the first film print, so that DCMTK's network
// library and what it pulls in (TCP wrappers, RPC, Kerberos) are not loaded
// at start-up.
#include "output/print_library_session.h"

#include <QString>
#include <QStringList>

namespace zv {

// What the plugin gives, through its one exported function.
struct PrintModule {
    int interface_version;
    // run_print_session with a trace written to `trace_path` (none when
    // empty); a failure's cause into *cause.
    int32_t (*run_session)(const PrintSessionRequest& request, EtPrintProgress progress, void* user,
                           const QString& trace_path, QString* cause);
};

// Raised whenever PrintModule or the request changes, so that a plugin from
// another build is refused instead of called wrongly.
inline constexpr int kPrintModuleInterfaceVersion = 2;

// The plugin's file name, and its exported function's name.
inline constexpr const char* kPrintModuleFileName = "libzv_print.so";
inline constexpr const char* kPrintModuleEntry = "zv_print_module";

// Loads the plugin on the first call, from the folder of the program file
// (or, for the tests and benchmarks, the build folder it was built in).
// Null, with why in *error, when it is missing or does not fit; a later call
// tries again.
const PrintModule* print_module(QString* error = nullptr);

// The loading itself, from the first of `paths` that loads and fits; null,
// with why each failed in *error, when none does.
const PrintModule* load_print_module(const QStringList& paths, QString* error);

}  // namespace zv
