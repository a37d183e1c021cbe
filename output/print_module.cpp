// Finds and loads the print plugin once, on the first film print.
#include "output/print_module.h"

#include "system/plugin_library.h"

namespace zv {

const PrintModule* load_print_module(const QStringList& paths, QString* why)
{
    return load_plugin_table<PrintModule>(paths, kPrintModuleEntry, kPrintModuleInterfaceVersion,
                                          QStringLiteral("film printing needs the print plugin"),
                                          kPrintModuleFileName, why);
}

const PrintModule* print_module(QString* error)
{
    static PluginOnce<PrintModule> once;
    return once.get(
        [](QString* why) {
            return load_print_module(plugin_candidates(QString::fromLatin1(kPrintModuleFileName)), why);
        },
        error);
}

}  // namespace zv
