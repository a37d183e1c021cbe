/*
 * Implements RegistryStore: the constructor loads the JSON file once into keys_, a sorted map from
 * case-folded canonical path to Key, each holding its values by folded name. open_key sets
 * current_, and every read and write resolves it through find_value or writable_current. Writes
 * only change memory and set dirty_; flush serialises the whole map through QSaveFile. state_, set
 * by load or set_corrupt, gates each mutating call: Unreadable and Protected refuse writes, and
 * Unreadable also refuses opens while reporting every key as existing.
 */
#include "system/registry_store.h"

#include "system/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace zv {

namespace {

// A settings file is a few kilobytes; anything far bigger is not ours, and
// reading it whole would only waste memory.
constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;

// How many "<file>.corrupt.N" names are tried before giving up.
constexpr int kMaxBackups = 1000;

}  // namespace

RegistryError::RegistryError(Reason reason, const QString& message)
    : std::runtime_error(message.toStdString()), reason_(reason)
{
}

// Loading happens here, so state_ and keys_ are settled before any other call.
RegistryStore::RegistryStore(const QString& file_path) : file_path_(file_path)
{
    load();
}

RegistryStore::RegistryStore() : RegistryStore(settings_file_path()) {}

// flush's result is dropped here, so a failed write is not reported.
RegistryStore::~RegistryStore()
{
    flush();
}

// Splits on backslashes, dropping empty parts, and rejoins with one leading backslash:
// "Software\A\" and "\\Software\A" both become "\Software\A"; an empty or all-backslash path gives
// an empty string, which every caller treats as invalid.
QString RegistryStore::canonical(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

// Tries ".corrupt", then ".corrupt.1" up to ".corrupt.999"; a dangling symbolic link counts as
// taken, because exists() follows links and would report it missing.
QString RegistryStore::free_aside_name() const
{
    for (int i = 0; i < kMaxBackups; ++i) {
        QString backup = file_path_ + QStringLiteral(".corrupt");
        if (i > 0)
            backup += QStringLiteral(".%1").arg(i);
        if (!QFileInfo::exists(backup) && !QFileInfo(backup).isSymLink())
            return backup;
    }
    return {};
}

void RegistryStore::set_corrupt()
{
    // load may call this after earlier entries were already added, so they are dropped too.
    keys_.clear();
    const QString backup = free_aside_name();
    // A rename, not a copy, so the next flush writes a fresh file at the original path.
    if (!backup.isEmpty() && QFile::rename(file_path_, backup)) {
        state_ = FileState::Corrupt;
        backup_path_ = backup;
        return;
    }
    // The file stays where it is, so this store must never write over it.
    state_ = FileState::Protected;
}

// Copies only from an Ok store with a regular file; after set_corrupt the file is already gone.
// state_ and dirty_ are left as they are.
QString RegistryStore::keep_aside()
{
    if (state_ != FileState::Ok || !QFileInfo(file_path_).isFile())
        return {};
    const QString backup = free_aside_name();
    if (backup.isEmpty() || !QFile::copy(file_path_, backup))
        return {};
    backup_path_ = backup;
    return backup;
}

// Read and open errors give Unreadable; oversized or malformed content goes through set_corrupt
// and leaves keys_ empty.
void RegistryStore::load()
{
    const QFileInfo info(file_path_);
    if (!info.exists())
        return;  // first start: no keys yet
    // Not a regular file (a folder, a pipe that would block the read ...).
    if (!info.isFile()) {
        state_ = FileState::Unreadable;
        return;
    }
    QFile file(file_path_);
    if (!file.open(QIODevice::ReadOnly)) {
        state_ = FileState::Unreadable;
        return;
    }
    // One byte past the limit is read, so a file of exactly kMaxFileSize passes and any longer one
    // is caught by its size alone.
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        state_ = FileState::Unreadable;
        return;
    }
    file.close();
    if (data.size() > kMaxFileSize) {
        set_corrupt();
        return;
    }

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // An array or scalar at the top is valid JSON but still counts as corrupt here.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        set_corrupt();
        return;
    }
    const QJsonObject root = doc.object();
    for (auto k = root.begin(); k != root.end(); ++k) {
        // Keys differing only in backslashes or letter case merge into one Key, which keeps the
        // first spelling.
        const QString path = canonical(k.key());
        // One bad entry discards the whole file, not just that key.
        if (path.isEmpty() || !k.value().isObject()) {
            set_corrupt();
            return;
        }
        // Creates the key and its missing parents without marking dirty, since they mirror the
        // file.
        ensure_key(path, false);
        Key& key = keys_[fold(path)];
        const QJsonObject values = k.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v) {
            Value value;
            value.name = v.key();
            const QJsonValue& j = v.value();
            if (j.isString()) {
                value.kind = RegistryValueKind::String;
                value.text = j.toString();
            } else if (j.isDouble()) {
                // A 32-bit number, written signed or unsigned (as a DWORD is).
                const double d = j.toDouble();
                // Accepts whole numbers from -2147483648 to 4294967295: 4294967295 passes through
                // uint32 to int32 and reads as -1, and 3000000000 reads as -1294967296; 1.5 or 5e9
                // is kept as Other.
                if (std::floor(d) == d && d >= double(std::numeric_limits<int32_t>::min())
                    && d <= double(std::numeric_limits<uint32_t>::max())) {
                    value.kind = RegistryValueKind::Integer;
                    value.number = int32_t(uint32_t(int64_t(d)));
                } else {
                    value.kind = RegistryValueKind::Other;
                    // Kept as read so that flush writes it back unchanged.
                    value.other = j;
                }
            } else {
                value.kind = RegistryValueKind::Other;
                value.other = j;
            }
            // Names differing only in letter case collapse into one; the last one read wins.
            key.values.insert(fold(value.name), value);
        }
    }
}

// Walks each prefix, "\A" then "\A\B", inserting the missing ones with the spelling from
// canonical_path; keys already present keep their stored spelling.
void RegistryStore::ensure_key(const QString& canonical_path, bool mark_dirty)
{
    const QStringList parts = canonical_path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('\\') + part;
        const QString folded = fold(path);
        if (!keys_.contains(folded)) {
            keys_.insert(folded, Key{path, {}});
            if (mark_dirty)
                dirty_ = true;
        }
    }
}

bool RegistryStore::key_exists(const QString& path) const
{
    const QString canon = canonical(path);
    if (canon.isEmpty())
        return false;
    // With an unreadable file nothing can be ruled out, so any well-formed path reports as
    // existing.
    if (state_ == FileState::Unreadable)
        return true;
    return keys_.contains(fold(canon));
}

bool RegistryStore::open_key(const QString& path, bool create)
{
    const QString canon = canonical(path);
    if (canon.isEmpty() || state_ == FileState::Unreadable)
        return false;
    const QString folded = fold(canon);
    if (!keys_.contains(folded)) {
        // set_corrupt leaves a Protected store with no keys, so with creation refused every open
        // fails.
        if (!create || state_ == FileState::Protected)
            return false;
        ensure_key(canon, true);
    }
    // current_ holds the folded path; current_key maps it back to the stored spelling.
    current_ = folded;
    return true;
}

QString RegistryStore::current_key() const
{
    const auto it = keys_.constFind(current_);
    return it == keys_.constEnd() ? QString() : it->path;
}

void RegistryStore::close_key()
{
    current_.clear();
}

// Throws NoKeyOpen when nothing is open, but returns null for a missing value, so callers choose
// between Missing and None.
const RegistryStore::Value* RegistryStore::find_value(const QString& name) const
{
    const auto key = keys_.constFind(current_);
    if (current_.isEmpty() || key == keys_.constEnd())
        throw RegistryError(RegistryError::Reason::NoKeyOpen,
                            QStringLiteral("No key is open to read \"%1\"").arg(name));
    const auto value = key->values.constFind(fold(name));
    return value == key->values.constEnd() ? nullptr : &value.value();
}

bool RegistryStore::value_exists(const QString& name) const
{
    return value_kind(name) != RegistryValueKind::None;
}

RegistryValueKind RegistryStore::value_kind(const QString& name) const
{
    // NoKeyOpen is swallowed, so with no key open every value reads as None.
    try {
        const Value* v = find_value(name);
        return v ? v->kind : RegistryValueKind::None;
    } catch (const RegistryError&) {
        return RegistryValueKind::None;
    }
}

QString RegistryStore::read_string(const QString& name) const
{
    const Value* v = find_value(name);
    if (!v)
        throw RegistryError(RegistryError::Reason::Missing,
                            QStringLiteral("Value \"%1\" does not exist").arg(name));
    if (v->kind != RegistryValueKind::String)
        throw RegistryError(RegistryError::Reason::WrongType,
                            QStringLiteral("Value \"%1\" is not a string").arg(name));
    return v->text;
}

int32_t RegistryStore::read_integer(const QString& name) const
{
    const Value* v = find_value(name);
    if (!v)
        throw RegistryError(RegistryError::Reason::Missing,
                            QStringLiteral("Value \"%1\" does not exist").arg(name));
    if (v->kind != RegistryValueKind::Integer)
        throw RegistryError(RegistryError::Reason::WrongType,
                            QStringLiteral("Value \"%1\" is not an integer").arg(name));
    return v->number;
}

bool RegistryStore::read_bool(const QString& name) const
{
    // Any non-zero integer is true; a string value throws WrongType rather than being converted.
    return read_integer(name) != 0;
}

RegistryStore::Key& RegistryStore::writable_current()
{
    // The store state is checked before the open key, so a refusing store reports NotWritable even
    // with no key open.
    if (state_ == FileState::Unreadable || state_ == FileState::Protected)
        throw RegistryError(RegistryError::Reason::NotWritable,
                            QStringLiteral("The settings file \"%1\" cannot be changed").arg(file_path_));
    const auto key = keys_.find(current_);
    if (current_.isEmpty() || key == keys_.end())
        throw RegistryError(RegistryError::Reason::NoKeyOpen, QStringLiteral("No key is open"));
    return key.value();
}

void RegistryStore::put(const QString& name, Value v)
{
    Key& key = writable_current();
    const QString folded = fold(name);
    // Keep the spelling already on disk when only the letter case differs.
    const auto old = key.values.constFind(folded);
    v.name = old == key.values.constEnd() ? name : old->name;
    // The whole Value is replaced, so a String can become an Integer under the same name.
    key.values.insert(folded, v);
    dirty_ = true;
}

void RegistryStore::write_string(const QString& name, const QString& value)
{
    Value v;
    v.kind = RegistryValueKind::String;
    v.text = value;
    put(name, v);
}

void RegistryStore::write_integer(const QString& name, int32_t value)
{
    Value v;
    v.kind = RegistryValueKind::Integer;
    v.number = value;
    put(name, v);
}

void RegistryStore::write_bool(const QString& name, bool value)
{
    write_integer(name, value ? 1 : 0);
}

// Throws as writes do when nothing is open or the store refuses changes; a missing value returns
// false and leaves dirty_ unset.
bool RegistryStore::delete_value(const QString& name)
{
    Key& key = writable_current();
    if (key.values.remove(fold(name)) == 0)
        return false;
    dirty_ = true;
    return true;
}

// Works on any path and needs no open key.
bool RegistryStore::delete_key(const QString& path)
{
    const QString canon = canonical(path);
    if (canon.isEmpty() || state_ == FileState::Unreadable || state_ == FileState::Protected)
        return false;
    const QString folded = fold(canon);
    // The trailing backslash keeps "\a\b" from matching a sibling "\a\bc".
    const QString below = folded + QLatin1Char('\\');
    bool removed = false;
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it.key() == folded || it.key().startsWith(below)) {
            // Clearing current_ makes later reads throw NoKeyOpen instead of finding a removed
            // key.
            if (it.key() == current_)
                current_.clear();
            it = keys_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        dirty_ = true;
    return removed;
}

bool RegistryStore::flush()
{
    // A clean store returns true before the state is checked.
    if (!dirty_)
        return true;
    if (state_ == FileState::Unreadable || state_ == FileState::Protected)
        return false;

    QJsonObject root;
    for (auto it = keys_.constBegin(); it != keys_.constEnd(); ++it) {
        // Parents of other keys are implied by them; write them only when they
        // hold values of their own.
        const QString below = it.key() + QLatin1Char('\\');
        // keys_ is sorted, so lowerBound(below) is the first possible child: for "\a" with "\a\b"
        // present it lands on "\a\b". A skipped parent is rebuilt by ensure_key on the next load.
        const auto first_below = keys_.lowerBound(below);
        const bool has_children = first_below != keys_.constEnd() && first_below.key().startsWith(below);
        // Empty leaf keys are still written, as {}, so that they survive a reload.
        if (has_children && it->values.isEmpty())
            continue;
        QJsonObject values;
        for (const Value& v : it->values) {
            switch (v.kind) {
            case RegistryValueKind::String:
                values.insert(v.name, v.text);
                break;
            case RegistryValueKind::Integer:
                // Written signed, so 4294967295 read earlier comes back as -1.
                values.insert(v.name, qint64(v.number));
                break;
            case RegistryValueKind::Other:
                values.insert(v.name, v.other);
                break;
            case RegistryValueKind::None:
                break;
            }
        }
        // The stored spelling goes to disk, not the folded form.
        root.insert(it->path, values);
    }

    const QFileInfo info(file_path_);
    // Creates the settings folder on the first save.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile writes a temporary file and renames it on commit, so any failure leaves the old
    // file whole.
    QSaveFile out(file_path_);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // dirty_ stays set after every failure, so a later flush tries again.
    dirty_ = false;
    return true;
}

bool RegistryStore::close()
{
    close_key();
    return flush();
}

}  // namespace zv
