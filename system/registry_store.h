#pragma once
// A small typed key/value store that stands where a Windows registry key would.
//
// Keys are registry-like paths ("\Software\KORVANTEX\Zentavue\Settings\WWWL\0"),
// matched without regard to letter case. Each key holds named values of one
// kind each: string or integer (32-bit); a boolean is an integer 1 or 0 and
// reads as true when not 0. Reading a value of the other kind fails, just as
// a registry read of the wrong data type does.
//
// Everything lives in one JSON file (by default zv::settings_file_path()):
//   { "\\Software\\...\\Settings": { "Customer Name": "Korvantex", "Max Format": 2 }, ... }
// A JSON string is a string value, a JSON whole number an integer value; any
// other JSON value is kept as it stands and reads as the wrong kind.
//
// The file is read once when the store is made. Changes are kept in memory and
// written atomically (QSaveFile) by flush(), close() or the destructor.
//
// Bad files:
// - Not JSON, or not shaped as above: the file is moved aside to
//   "<file>.corrupt" (or ".corrupt.1", ".corrupt.2" ... when that is taken),
//   and the store starts empty. If it cannot be moved aside, the store still
//   starts empty but never writes, so the user's file is not overwritten.
// - A file that exists but cannot be read (no read permission, a folder in its
//   place, a read error): its keys cannot be checked, so every key is taken to
//   exist, none can be opened, and nothing is ever written. This is the
//   "key exists but cannot be opened" case of a registry.
// - A folder that cannot be written: flush() fails and returns false; nothing
//   on disk changes.
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace zv {

class RegistryError : public std::runtime_error {
public:
    enum class Reason {
        NoKeyOpen,     // no key is open (or it was deleted)
        Missing,       // the value does not exist
        WrongType,     // the value exists with another kind
        NotWritable,   // the store refuses changes (see above)
    };
    RegistryError(Reason reason, const QString& message);
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

enum class RegistryValueKind { None, String, Integer, Other };

class RegistryStore {
public:
    enum class FileState {
        Ok,           // read normally, or no file yet
        Corrupt,      // was corrupt; moved aside, store started empty
        Protected,    // was corrupt and could not be moved aside: read-only, empty
        Unreadable,   // exists but cannot be read: keys exist, none opens
    };

    explicit RegistryStore(const QString& file_path);
    RegistryStore();  // the viewer's settings file
    ~RegistryStore(); // flushes pending changes; failures are swallowed

    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    QString file_path() const { return file_path_; }
    FileState file_state() const { return state_; }
    // Where a corrupt file was moved, or kept by keep_aside(); empty when
    // nothing was kept.
    QString corrupt_backup_path() const { return backup_path_; }
    // Copies the file as it is on disc to "<file>.corrupt" (or the next free
    // ".corrupt.N"), for a caller about to repair what it read. Returns the
    // copy's path, or empty when there was no sound file or no copy was made.
    QString keep_aside();

    // Paths are absolute; the leading "\" may be left out.
    bool key_exists(const QString& path) const;
    // Makes `path` the current key. With `create`, a missing key is created
    // together with its parents. False when the key is missing (and not
    // created), the file cannot be read, or the store refuses changes.
    bool open_key(const QString& path, bool create);
    QString current_key() const;
    void close_key();

    bool value_exists(const QString& name) const;
    RegistryValueKind value_kind(const QString& name) const;

    // Reads from the current key. Throw RegistryError (NoKeyOpen, Missing, WrongType).
    QString read_string(const QString& name) const;
    int32_t read_integer(const QString& name) const;
    bool read_bool(const QString& name) const;

    // Writes into the current key. Throw RegistryError (NoKeyOpen, NotWritable).
    void write_string(const QString& name, const QString& value);
    void write_integer(const QString& name, int32_t value);
    void write_bool(const QString& name, bool value);
    // True when the value existed.
    bool delete_value(const QString& name);

    // Deletes the key with all its sub-keys; true when anything was deleted.
    bool delete_key(const QString& path);

    // Writes pending changes to disk. True when there was nothing to write or
    // the file was replaced; false when writing failed or is refused.
    bool flush();
    // close_key() and flush().
    bool close();

private:
    struct Value {
        QString name;  // as written
        RegistryValueKind kind = RegistryValueKind::None;
        QString text;
        int32_t number = 0;
        QJsonValue other;  // a value of a kind this store does not write
    };
    struct Key {
        QString path;  // canonical, as written
        QMap<QString, Value> values;  // by folded name
    };

    static QString canonical(const QString& path);
    static QString fold(const QString& s) { return s.toCaseFolded(); }
    void load();
    void set_corrupt();
    QString free_aside_name() const;
    void ensure_key(const QString& canonical_path, bool mark_dirty);
    const Value* find_value(const QString& name) const;
    Key& writable_current();
    void put(const QString& name, Value v);

    QString file_path_;
    FileState state_ = FileState::Ok;
    QString backup_path_;
    QMap<QString, Key> keys_;  // by folded canonical path
    QString current_;          // folded canonical path of the open key, or empty
    bool dirty_ = false;
};

}  // namespace zv
