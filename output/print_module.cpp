// Finds and loads the print plugin once, on the first film print.
#include "output/print_module.h"

#include "system/plugin_library.h"

#include <mutex>

namespace zv {

const PrintModule* load_print_module(const QStringList& paths, QString* why)
{
    QStringList failures;
    const PrintModule* module =
        load_plugin_table<PrintModule>(paths, kPrintModuleEntry, kPrintModuleInterfaceVersion, &failures);
    if (!module && why)
        *why = QStringLiteral("film printing needs the print plugin %1, which could not be loaded (%2)")
                   .arg(QString::fromLatin1(kPrintModuleFileName), failures.join(QStringLiteral("; ")));
    return module;
}

const PrintModule* print_module(QString* error)
{
    static std::mutex lock;
    static const PrintModule* loaded = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (!loaded) {
        QString why;
        loaded = load_print_module(plugin_candidates(QString::fromLatin1(kPrintModuleFileName)), &why);
        if (!loaded && error)
            *error = why;
    }
    return loaded;
}

}  // namespace zv
