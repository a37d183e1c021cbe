#pragma once
// The program's plugins: libraries installed beside the program, each
// exporting one function that gives a table of its functions, loaded by the
// first use of what they hold so that the libraries behind them are not
// loaded at start-up.
#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace zv {

// Where to look for `file_name`, in order: beside the running program, then
// the folder the build made the plugins in (the tests and benchmarks run from
// sub-folders of it).
QStringList plugin_candidates(const QString& file_name);

// `entry` of the library at `path`, loaded for good (a library is never
// unloaded: what it made may live to the end); null with why in *failure.
QFunctionPointer resolve_plugin_entry(const QString& path, const char* entry, QString* failure);

// The table that the first of `paths` gives through its function `entry`
// and that was built for `version`; null, with one line a path saying why
// it failed added to *failures, when none does.
template <typename Table>
const Table* load_plugin_table(const QStringList& paths, const char* entry, int version, QStringList* failures)
{
    for (const QString& path : paths) {
        QString failure;
        const auto function = reinterpret_cast<const Table* (*)()>(resolve_plugin_entry(path, entry, &failure));
        if (!function) {
            failures->append(failure);
            continue;
        }
        const Table* table = function();
        if (!table || table->interface_version != version) {
            failures->append(path + QStringLiteral(": built for another version of the program"));
            continue;
        }
        return table;
    }
    return nullptr;
}

}  // namespace zv
