#pragma once
// The program's plugins: libraries installed beside the program, each
// exporting one function that gives a table of its functions, loaded by the
// first use of what they hold so that the libraries behind them are not
// loaded at start-up.
#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <mutex>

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

// As load_plugin_table; when no path gives the table, *why (when given) says
// "<needs> <file_name>, which could not be loaded (<each path's failure>)".
template <typename Table>
const Table* load_plugin_table(const QStringList& paths, const char* entry, int version, const QString& needs,
                               const char* file_name, QString* why)
{
    QStringList failures;
    const Table* table = load_plugin_table<Table>(paths, entry, version, &failures);
    if (!table && why)
        *why = QStringLiteral("%1 %2, which could not be loaded (%3)")
                   .arg(needs, QString::fromLatin1(file_name), failures.join(QStringLiteral("; ")));
    return table;
}

// A plugin's table, loaded by the first call that succeeds; until one does,
// each call tries again and tells why in *error.
template <typename Table>
class PluginOnce {
public:
    template <typename Load>
    const Table* get(Load load, QString* error)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!loaded_) {
            QString why;
            loaded_ = load(&why);
            if (!loaded_ && error)
                *error = why;
        }
        return loaded_;
    }

private:
    std::mutex lock_;
    const Table* loaded_ = nullptr;
};

}  // namespace zv
