// The typed registry store: kinds kept apart, key paths, the JSON file on
// disk, and what happens with files that are corrupt, unreadable or cannot be
// written.
#include "system/paths.h"
#include "system/registry_store.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>
#include <memory>
#include <unistd.h>

using zv::RegistryError;
using zv::RegistryStore;
using zv::RegistryValueKind;

// These declarations let RegistryError::Reason and RegistryValueKind be held in a QVariant and
// used as QTest column types. read_as wraps failure reasons this way, and foreignJsonValues_data
// has a RegistryValueKind column.
Q_DECLARE_METATYPE(RegistryError::Reason)
Q_DECLARE_METATYPE(RegistryValueKind)

namespace {

// Most tests use this key path. It has four parts under a leading backslash, so parent keys such
// as "\Software" are implied by it.
const QString kKey = QStringLiteral("\\Software\\KORVANTEX\\Zentavue\\Settings");

// Parses the settings file as it lies on disk. Bytes that are not a JSON object give an empty
// QJsonObject, so later lookups then find nothing rather than fail.
QJsonObject file_json(const QString& path)
{
    return QJsonDocument::fromJson(zv_test::read_bytes(path)).object();
}

// What a read gives: the value, or the reason it failed.
QVariant read_as(const RegistryStore& reg, const QString& how, const QString& name)
{
    // A value and a failure come back in one QVariant, so a data row's expected column can hold
    // either a plain value or a Reason.
    try {
        if (how == "string")
            return reg.read_string(name);
        if (how == "integer")
            return reg.read_integer(name);
        // Any `how` other than "string" or "integer" lands here, which is how the rows' "bool" is
        // read.
        return reg.read_bool(name);
    } catch (const RegistryError& e) {
        return QVariant::fromValue(e.reason());
    }
}

// Root ignores file permissions; rows that rely on them cannot run as root.
bool permissions_enforced()
{
    // An effective user id of 0 is root; the chmod rows skip themselves then.
    return geteuid() != 0;
}

}  // namespace

// Each test function and data row gets its own IsolatedEnv, built in init and dropped in cleanup,
// so each starts with no settings file.
class TestRegistryStore : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function and before every data row.
    void init() { env_ = std::make_unique<zv_test::IsolatedEnv>(); }
    // Gives owner read, write and execute back to the settings folder, since the chmod rows in
    // unreadableFile and unwritableFolder take them away. This must happen before env_ is reset so
    // its teardown can remove the folder.
    void cleanup()
    {
        // Give back permissions taken away by a test so the folder can be removed.
        if (env_ && QFileInfo(path()).absoluteDir().exists())
            QFile::setPermissions(QFileInfo(path()).absolutePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_.reset();
    }

    // Each _data function fills the table of rows; QTest runs its namesake once per row.
    void typedValues_data();
    void typedValues();
    void valuesOnDiskKeepTheirKind();
    void keyPaths();
    void deleteKeyRemovesSubKeys();
    void namesIgnoreLetterCase();
    void noKeyOpen();
    void readingWritesNothing();
    void foreignJsonValues_data();
    void foreignJsonValues();
    void corruptFile_data();
    void corruptFile();
    void earlierBackupIsKept();
    void corruptFileThatCannotBeMovedAside();
    void unreadableFile_data();
    void unreadableFile();
    void unwritableFolder_data();
    void unwritableFolder();
    void writeReplacesFileWholly();

private:
    // Asked anew on each call, so it follows the environment set up by init.
    QString path() const { return zv::settings_file_path(); }
    std::unique_ptr<zv_test::IsolatedEnv> env_;
};

// Rows showing that a value reads only as the kind it was written as. The one crossing is an
// integer read as a boolean, where nonzero is true (7 gives true, 0 gives false).
void TestRegistryStore::typedValues_data()
{
    QTest::addColumn<QString>("writeKind");  // "string", "integer" or "" (nothing written)
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("readAs");
    QTest::addColumn<QVariant>("expected");

    // Reasons are wrapped in QVariant so they compare with what read_as returns.
    const auto wrong = QVariant::fromValue(RegistryError::Reason::WrongType);
    const auto missing = QVariant::fromValue(RegistryError::Reason::Missing);
    QTest::newRow("string as string") << "string" << QVariant("Korvantex") << "string" << QVariant("Korvantex");
    QTest::newRow("empty string as string") << "string" << QVariant("") << "string" << QVariant("");
    // A string of digits is not converted; it still reads as WrongType when asked for an integer.
    QTest::newRow("digits string as integer") << "string" << QVariant("12") << "integer" << wrong;
    QTest::newRow("string as boolean") << "string" << QVariant("1") << "bool" << wrong;
    QTest::newRow("integer as integer") << "integer" << QVariant(-5) << "integer" << QVariant(-5);
    // The top of the signed 32-bit range must survive the trip through the file unchanged.
    QTest::newRow("largest integer") << "integer" << QVariant(std::numeric_limits<int32_t>::max())
                                     << "integer" << QVariant(std::numeric_limits<int32_t>::max());
    QTest::newRow("integer as string") << "integer" << QVariant(12) << "string" << wrong;
    QTest::newRow("1 as boolean") << "integer" << QVariant(1) << "bool" << QVariant(true);
    QTest::newRow("0 as boolean") << "integer" << QVariant(0) << "bool" << QVariant(false);
    QTest::newRow("7 as boolean") << "integer" << QVariant(7) << "bool" << QVariant(true);
    // An empty writeKind writes nothing under "V", so each read reports Missing.
    QTest::newRow("missing as string") << "" << QVariant() << "string" << missing;
    QTest::newRow("missing as integer") << "" << QVariant() << "integer" << missing;
    QTest::newRow("missing as boolean") << "" << QVariant() << "bool" << missing;
}

// Writes with one store and reads with a second, so the result comes from the file rather than
// from memory.
void TestRegistryStore::typedValues()
{
    QFETCH(QString, writeKind);
    QFETCH(QVariant, written);
    QFETCH(QString, readAs);
    QFETCH(QVariant, expected);

    {
        RegistryStore reg;
        // With true as the second argument, open_key creates the key; the reading store passes
        // false, which fails on an absent key.
        QVERIFY(reg.open_key(kKey, true));
        // "Other" is written in every row so the key exists even when "V" is not. The missing rows
        // then still open the key with false.
        reg.write_string("Other", "keeps the key from being empty");
        if (writeKind == "string")
            reg.write_string("V", written.toString());
        else if (writeKind == "integer")
            reg.write_integer("V", written.toInt());
        // close returns true once the pending changes have reached disk.
        QVERIFY(reg.close());
    }
    // A fresh store reads what the first one put on disk.
    RegistryStore reg;
    QVERIFY(reg.open_key(kKey, false));
    // value_exists is false only for the rows that wrote nothing.
    QCOMPARE(reg.value_exists("V"), !writeKind.isEmpty());
    QCOMPARE(read_as(reg, readAs, "V"), expected);
}

// Checks the JSON layout: one top-level member per key, named by its full path. Strings are stored
// as JSON strings; integers and booleans are stored as numbers.
void TestRegistryStore::valuesOnDiskKeepTheirKind()
{
    {
        RegistryStore reg;
        QVERIFY(reg.open_key(kKey + "\\WWWL\\0", true));
        reg.write_string("WWWL_Name", "Brain Soft");
        reg.write_integer("WW", 135);
        reg.write_bool("On", true);
        // 0xFF00000F cast to int32_t is -16777201. The check below expects that signed number in
        // the file, not 4278190095.
        reg.write_integer("Colour", int32_t(0xFF00000Fu));
        QVERIFY(reg.close());
    }
    const QJsonObject root = file_json(path());
    const QJsonObject key = root.value(kKey + "\\WWWL\\0").toObject();
    QVERIFY(key.value("WWWL_Name").isString());
    QCOMPARE(key.value("WWWL_Name").toString(), QString("Brain Soft"));
    // QJsonValue keeps every JSON number as a double; toInteger reads it back as a whole number.
    QVERIFY(key.value("WW").isDouble());
    QCOMPARE(key.value("WW").toInteger(), 135);
    // A boolean true is stored as the number 1.
    QCOMPARE(key.value("On").toInteger(), 1);
    QCOMPARE(key.value("Colour").toInteger(), qint64(int32_t(0xFF00000Fu)));
    // Parents are implied by their sub-keys and not written as empty objects.
    QVERIFY(!root.contains(kKey));
    QCOMPARE(root.size(), 1);

    RegistryStore reg;
    QVERIFY(reg.key_exists(kKey));
    QVERIFY(reg.key_exists("\\Software"));
    // A store that was given a well-formed file reports the Ok state.
    QCOMPARE(reg.file_state(), RegistryStore::FileState::Ok);
}

void TestRegistryStore::keyPaths()
{
    RegistryStore reg;
    QVERIFY(!reg.key_exists(kKey));
    // Opening without create fails on an absent key, and the check after it shows that the failure
    // creates nothing.
    QVERIFY(!reg.open_key(kKey, false));
    QVERIFY(!reg.key_exists(kKey));
    QVERIFY(reg.open_key(kKey + "\\WWWL", true));
    // current_key returns the path in the spelling it was created with.
    QCOMPARE(reg.current_key(), kKey + "\\WWWL");
    // Parents come with the key, as in a registry.
    QVERIFY(reg.key_exists(kKey));
    QVERIFY(reg.key_exists("\\Software\\KORVANTEX"));
    // Letter case, a missing leading "\" and doubled "\" do not matter.
    QVERIFY(reg.key_exists("software\\korvantex\\zentavue\\settings\\wwwl"));
    QVERIFY(reg.key_exists("\\Software\\\\KORVANTEX\\Zentavue\\Settings\\"));
    // "WWW" begins "WWWL" character by character but is not a key of its own.
    QVERIFY(!reg.key_exists(kKey + "\\WWW"));
    // An empty path never names a key, and a path that is only "\" cannot even be created.
    QVERIFY(!reg.key_exists(""));
    QVERIFY(!reg.open_key("\\", true));
    // An empty key survives the trip to disk.
    QVERIFY(reg.open_key(kKey + "\\Empty", true));
    QVERIFY(reg.close());

    RegistryStore again;
    QVERIFY(again.key_exists(kKey + "\\Empty"));
    QVERIFY(again.key_exists(kKey + "\\WWWL"));
    // The lookup ignores letter case, but current_key gives back the stored spelling "WWWL" from
    // creation.
    QVERIFY(again.open_key(kKey + "\\wwwl", false));
    QCOMPARE(again.current_key(), kKey + "\\WWWL");
}

// Builds two sub-keys under "WWWL", a look-alike sibling "WWWLX", and a value in kKey itself, then
// deletes "WWWL" from a second store.
void TestRegistryStore::deleteKeyRemovesSubKeys()
{
    {
        RegistryStore reg;
        for (const QString& k : {kKey + "\\WWWL\\0", kKey + "\\WWWL\\1", kKey + "\\WWWLX"}) {
            QVERIFY(reg.open_key(k, true));
            reg.write_integer("WW", 1);
        }
        QVERIFY(reg.open_key(kKey, true));
        reg.write_string("Customer Name", "x");
        QVERIFY(reg.close());
    }
    RegistryStore reg;
    QVERIFY(reg.open_key(kKey + "\\WWWL\\1", false));
    // delete_key removes the key together with every key below its path.
    QVERIFY(reg.delete_key(kKey + "\\WWWL"));
    QVERIFY(!reg.key_exists(kKey + "\\WWWL"));
    QVERIFY(!reg.key_exists(kKey + "\\WWWL\\0"));
    QVERIFY(!reg.key_exists(kKey + "\\WWWL\\1"));
    // A key whose name merely begins the same way is another key.
    QVERIFY(reg.key_exists(kKey + "\\WWWLX"));
    QVERIFY(reg.key_exists(kKey));
    // The open key was deleted with the others.
    QCOMPARE(reg.current_key(), QString());
    // A second delete returns false because nothing is left to remove.
    QVERIFY(!reg.delete_key(kKey + "\\WWWL"));
    QVERIFY(reg.close());

    RegistryStore again;
    QVERIFY(!again.key_exists(kKey + "\\WWWL\\0"));
    QVERIFY(again.open_key(kKey, false));
    QCOMPARE(again.read_string("Customer Name"), QString("x"));
}

// Value names match without regard to case. The second write replaces the value but keeps the
// first spelling as the name in the file.
void TestRegistryStore::namesIgnoreLetterCase()
{
    {
        RegistryStore reg;
        QVERIFY(reg.open_key(kKey, true));
        reg.write_bool("Print Font italic", true);
        reg.write_bool("PRINT FONT ITALIC", false);  // the same value
        QVERIFY(reg.close());
    }
    const QJsonObject key = file_json(path()).value(kKey).toObject();
    QCOMPARE(key.keys(), QStringList{"Print Font italic"});
    RegistryStore reg;
    QVERIFY(reg.open_key(kKey, false));
    QCOMPARE(reg.read_bool("Print Font Italic"), false);
    // delete_value returns true when it removes something and false once the value is gone.
    QVERIFY(reg.delete_value("print font italic"));
    QVERIFY(!reg.value_exists("Print Font italic"));
    QVERIFY(!reg.delete_value("Print Font italic"));
}

// The lambda turns a thrown RegistryError into its reason as an int, and gives -1 when nothing is
// thrown.
void TestRegistryStore::noKeyOpen()
{
    RegistryStore reg;
    auto reason = [&](auto&& call) {
        try {
            call();
        } catch (const RegistryError& e) {
            return int(e.reason());
        }
        return -1;
    };
    const int no_key = int(RegistryError::Reason::NoKeyOpen);
    QCOMPARE(reason([&] { reg.read_string("A"); }), no_key);
    QCOMPARE(reason([&] { reg.write_integer("A", 1); }), no_key);
    // value_exists does not throw without an open key; it just answers false.
    QVERIFY(!reg.value_exists("A"));
    QVERIFY(reg.open_key(kKey, true));
    // After close_key the store behaves as if no key had ever been opened.
    reg.close_key();
    QCOMPARE(reason([&] { reg.write_string("A", "x"); }), no_key);
}

// A failed open followed by close creates neither the file nor its folder.
void TestRegistryStore::readingWritesNothing()
{
    {
        RegistryStore reg;
        QVERIFY(!reg.open_key(kKey, false));
        QVERIFY(reg.close());
    }
    QVERIFY(!QFileInfo::exists(path()));
    QVERIFY(!QFileInfo::exists(QFileInfo(path()).absolutePath()));

    // Hand-made bytes with their own layout. The C++ "\\\\A" is the JSON "\\A", which is the key
    // "\A". Reading alone must leave these bytes as they were.
    const QByteArray original = "{\n\"\\\\A\": {\"x\": 1}\n}\n";
    QVERIFY(zv_test::write_bytes(path(), original));
    {
        RegistryStore reg;
        QVERIFY(reg.open_key("\\A", false));
        QCOMPARE(reg.read_integer("x"), 1);
        QVERIFY(reg.close());
    }
    QCOMPARE(zv_test::read_bytes(path()), original);
}

// Hand-written JSON values. The kind column is what value_kind reports, and asInteger is what
// read_integer gives or why it fails.
void TestRegistryStore::foreignJsonValues_data()
{
    QTest::addColumn<QByteArray>("json");  // the value of "v"
    QTest::addColumn<RegistryValueKind>("kind");
    QTest::addColumn<QVariant>("asInteger");

    const auto wrong = QVariant::fromValue(RegistryError::Reason::WrongType);
    // Anything other than a string or a whole number within 32 bits is Other, and reads as neither
    // an integer nor a string.
    QTest::newRow("true") << QByteArray("true") << RegistryValueKind::Other << wrong;
    QTest::newRow("null") << QByteArray("null") << RegistryValueKind::Other << wrong;
    QTest::newRow("fraction") << QByteArray("1.5") << RegistryValueKind::Other << wrong;
    QTest::newRow("array") << QByteArray("[1]") << RegistryValueKind::Other << wrong;
    QTest::newRow("object") << QByteArray("{\"a\":1}") << RegistryValueKind::Other << wrong;
    QTest::newRow("text") << QByteArray("\"5\"") << RegistryValueKind::String << wrong;
    // A DWORD written unsigned reads as the same 32 bits.
    QTest::newRow("4294967295") << QByteArray("4294967295") << RegistryValueKind::Integer << QVariant(-1);
    QTest::newRow("2147483648") << QByteArray("2147483648") << RegistryValueKind::Integer
                                << QVariant(std::numeric_limits<int32_t>::min());
    QTest::newRow("-2147483648") << QByteArray("-2147483648") << RegistryValueKind::Integer
                                 << QVariant(std::numeric_limits<int32_t>::min());
    // 2.0e2 equals 200, a whole number, so its exponent form does not matter.
    QTest::newRow("2.0e2") << QByteArray("2.0e2") << RegistryValueKind::Integer << QVariant(200);
    // 4294967296 is one past the unsigned range, and -2147483649 is one below the signed range.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << RegistryValueKind::Other << wrong;
    QTest::newRow("below 32 bits") << QByteArray("-2147483649") << RegistryValueKind::Other << wrong;
}

void TestRegistryStore::foreignJsonValues()
{
    QFETCH(QByteArray, json);
    QFETCH(RegistryValueKind, kind);
    QFETCH(QVariant, asInteger);

    // The sibling "w" is changed below, which makes the store write the key back.
    QVERIFY(zv_test::write_bytes(path(), "{\"\\\\K\": {\"v\": " + json + ", \"w\": 1}}"));
    // Taken from Qt's own parse so it can be compared with the rewritten file.
    const QJsonValue before = file_json(path()).value("\\K").toObject().value("v");
    {
        RegistryStore reg;
        QCOMPARE(reg.file_state(), RegistryStore::FileState::Ok);
        QVERIFY(reg.open_key("\\K", false));
        QCOMPARE(reg.value_kind("v"), kind);
        QCOMPARE(read_as(reg, "integer", "v"), asInteger);
        if (kind == RegistryValueKind::Other)
            QCOMPARE(read_as(reg, "string", "v"), QVariant::fromValue(RegistryError::Reason::WrongType));
        // Another value changes; this one is written back as it stood.
        reg.write_integer("w", 2);
        QVERIFY(reg.close());
    }
    const QJsonObject key = file_json(path()).value("\\K").toObject();
    QCOMPARE(key.value("w").toInteger(), 2);
    // Integer rows are already checked through read_integer above; the other kinds must come back
    // exactly as they stood.
    if (kind != RegistryValueKind::Integer)
        QCOMPARE(key.value("v"), before);
}

// Each content is reported as Corrupt. The rows include valid JSON of the wrong shape: an array at
// the top, a key that is not an object, and a key named only "\".
void TestRegistryStore::corruptFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("Customer Name=Korvantex\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated") << QByteArray("{\"\\\\Software\\\\KORVANTEX\": {\"a\": 1");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\x01\x02", 6);
    QTest::newRow("array at the top") << QByteArray("[{\"a\": 1}]");
    QTest::newRow("key that is a number") << QByteArray("{\"\\\\Software\": 5}");
    QTest::newRow("key that is a list") << QByteArray("{\"\\\\Software\": [\"a\"]}");
    QTest::newRow("key without a name") << QByteArray("{\"\\\\\": {\"a\": 1}}");
    // 9 * 1024 * 1024 is 9437184 'x' characters inside a well-formed document, and the row still
    // expects Corrupt.
    QTest::newRow("huge") << (QByteArray("{\"\\\\K\": {\"a\": \"") + QByteArray(9 * 1024 * 1024, 'x')
                              + QByteArray("\"}}"));
}

// On construction the store moves a corrupt file to path + ".corrupt" and starts empty. The later
// write makes a fresh file, and the backup stays unchanged.
void TestRegistryStore::corruptFile()
{
    QFETCH(QByteArray, content);
    QVERIFY(zv_test::write_bytes(path(), content));
    const QString backup = path() + ".corrupt";
    {
        RegistryStore reg;
        QCOMPARE(reg.file_state(), RegistryStore::FileState::Corrupt);
        QCOMPARE(reg.corrupt_backup_path(), backup);
        QVERIFY(!reg.key_exists("\\K"));
        QVERIFY(!reg.key_exists(kKey));
        QVERIFY(!reg.open_key("\\Software", false));
        // The user's file is kept aside, byte for byte.
        QCOMPARE(zv_test::read_bytes(backup), content);
        QVERIFY(!QFileInfo::exists(path()));
        QVERIFY(reg.open_key(kKey, true));
        reg.write_string("Customer Name", "Korvantex");
        QVERIFY(reg.close());
    }
    RegistryStore reg;
    QCOMPARE(reg.file_state(), RegistryStore::FileState::Ok);
    QVERIFY(reg.open_key(kKey, false));
    QCOMPARE(reg.read_string("Customer Name"), QString("Korvantex"));
    QCOMPARE(zv_test::read_bytes(backup), content);
}

// Backup names are tried as ".corrupt", then ".corrupt.1" and up; the first free one, here
// ".corrupt.2", is used.
void TestRegistryStore::earlierBackupIsKept()
{
    QVERIFY(zv_test::write_bytes(path() + ".corrupt", "first"));
    QVERIFY(zv_test::write_bytes(path() + ".corrupt.1", "second"));
    QVERIFY(zv_test::write_bytes(path(), "third"));
    RegistryStore reg;
    QCOMPARE(reg.file_state(), RegistryStore::FileState::Corrupt);
    QCOMPARE(reg.corrupt_backup_path(), path() + ".corrupt.2");
    QCOMPARE(zv_test::read_bytes(path() + ".corrupt"), QByteArray("first"));
    QCOMPARE(zv_test::read_bytes(path() + ".corrupt.1"), QByteArray("second"));
    QCOMPARE(zv_test::read_bytes(path() + ".corrupt.2"), QByteArray("third"));
}

// With ".corrupt" and ".corrupt.1" through ".corrupt.999" all taken, the state is Protected and
// the file stays as it is.
void TestRegistryStore::corruptFileThatCannotBeMovedAside()
{
    // Every backup name is taken, so the file cannot be moved; it must then
    // never be written over.
    QVERIFY(zv_test::write_bytes(path() + ".corrupt", "old"));
    for (int i = 1; i < 1000; ++i)
        QVERIFY(zv_test::write_bytes(path() + QString(".corrupt.%1").arg(i), "old"));
    QVERIFY(zv_test::write_bytes(path(), "garbage"));
    {
        RegistryStore reg;
        QCOMPARE(reg.file_state(), RegistryStore::FileState::Protected);
        QVERIFY(!reg.key_exists(kKey));
        // In the Protected state, opening with create and deleting both fail, and a write throws
        // NotWritable.
        QVERIFY(!reg.open_key(kKey, true));
        QVERIFY(!reg.delete_key(kKey));
        try {
            reg.write_string("a", "b");
            QFAIL("a write was accepted");
        } catch (const RegistryError& e) {
            QCOMPARE(e.reason(), RegistryError::Reason::NotWritable);
        }
        // close returns true because nothing is pending.
        QVERIFY(reg.close());  // nothing pending
    }
    QCOMPARE(zv_test::read_bytes(path()), QByteArray("garbage"));
}

void TestRegistryStore::unreadableFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("no read permission") << "chmod";
}

void TestRegistryStore::unreadableFile()
{
    QFETCH(QString, how);
    const QByteArray content = "{\"\\\\K\": {\"a\": 1}}";
    if (how == "folder") {
        QVERIFY(QDir().mkpath(path()));
    } else {
        if (!permissions_enforced())
            QSKIP("file permissions do not bind the superuser");
        QVERIFY(zv_test::write_bytes(path(), content));
        // Write permission alone takes away the owner's right to read the file.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    }
    {
        RegistryStore reg;
        QCOMPARE(reg.file_state(), RegistryStore::FileState::Unreadable);
        // The keys cannot be checked: they are taken to exist, and none opens.
        QVERIFY(reg.key_exists(kKey));
        QVERIFY(!reg.open_key(kKey, false));
        QVERIFY(!reg.open_key(kKey, true));
        QVERIFY(!reg.delete_key(kKey));
        try {
            reg.write_string("a", "b");
            QFAIL("a write was accepted");
        } catch (const RegistryError& e) {
            QCOMPARE(e.reason(), RegistryError::Reason::NotWritable);
        }
        QVERIFY(reg.close());  // nothing pending
    }
    if (how == "folder") {
        QVERIFY(QFileInfo(path()).isDir());
        QVERIFY(QDir(path()).isEmpty());
    } else {
        // Read permission is given back only to compare the bytes. The check after it shows an
        // unreadable file is not moved aside as corrupt.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(zv_test::read_bytes(path()), content);
    }
    QVERIFY(!QFileInfo::exists(path() + ".corrupt"));
}

void TestRegistryStore::unwritableFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a file where the folder should be") << "file";
    QTest::newRow("read-only folder") << "chmod";
}

void TestRegistryStore::unwritableFolder()
{
    QFETCH(QString, how);
    const QString folder = QFileInfo(path()).absolutePath();
    // A plain file is put in config_home() where the row says the folder should be, so the
    // settings folder cannot be made.
    const QString blocker = env_->config_home() + "/KORVANTEX";
    const QByteArray content = "{\"\\\\K\": {\"a\": 1}}";
    if (how == "file") {
        QVERIFY(zv_test::write_bytes(blocker, "not a folder"));
    } else {
        if (!permissions_enforced())
            QSKIP("file permissions do not bind the superuser");
        QVERIFY(zv_test::write_bytes(path(), content));
        // Read and execute keep the existing file readable, so the state is Ok, while nothing new
        // can be created in the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    {
        RegistryStore reg;
        // The write is accepted in memory; only flush and close report that it could not be saved.
        QCOMPARE(reg.file_state(), RegistryStore::FileState::Ok);
        QVERIFY(reg.open_key("\\K", true));
        reg.write_integer("a", 2);
        QVERIFY(!reg.flush());
        QVERIFY(!reg.close());
    }  // the destructor tries again, quietly
    if (how == "file") {
        QCOMPARE(zv_test::read_bytes(blocker), QByteArray("not a folder"));
    } else {
        QCOMPARE(zv_test::read_bytes(path()), content);
        // The failed saves leave no other entry, such as a temporary file, in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Settings.json"});
    }
}

// The file written on close holds only the keys in memory, so the deleted "\Old" does not survive.
void TestRegistryStore::writeReplacesFileWholly()
{
    QVERIFY(zv_test::write_bytes(path(), "{\"\\\\Old\": {\"a\": 1}}"));
    {
        RegistryStore reg;
        // delete_key works on a key loaded from the file without any key being open.
        QVERIFY(reg.delete_key("\\Old"));
        QVERIFY(reg.open_key("\\New", true));
        reg.write_string("b", "c");
        QVERIFY(reg.close());
    }
    const QJsonObject root = file_json(path());
    QCOMPARE(root.keys(), QStringList{"\\New"});
    QCOMPARE(root.value("\\New").toObject().value("b").toString(), QString("c"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Settings.json"});
}

// QTEST_MAIN supplies main. The moc include is needed because a Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestRegistryStore)
#include "tst_registry_store.moc"
