#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

namespace zv_test {

IsolatedEnv::IsolatedEnv()
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zv-test-XXXXXX"))
{
    old_config_ = qgetenv("XDG_CONFIG_HOME");
    old_data_ = qgetenv("XDG_DATA_HOME");
    old_tmp_ = qgetenv("TMPDIR");
    QDir().mkpath(config_home());
    QDir().mkpath(data_home());
    QDir().mkpath(tmp());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home()));
    qputenv("TMPDIR", QFile::encodeName(tmp()));
}

IsolatedEnv::~IsolatedEnv()
{
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_CONFIG_HOME", old_config_);
    restore("XDG_DATA_HOME", old_data_);
    restore("TMPDIR", old_tmp_);
}

QString pydicom_test_files()
{
    const QStringList candidates = {
        "/usr/lib/python3/dist-packages/pydicom/data/test_files",
    };
    for (const QString& c : candidates)
        if (QFileInfo(c + "/MR_small.dcm").exists())
            return c;
    return {};
}

bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int bmp_bits(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(30);
    if (head.size() < 30 || !head.startsWith("BM"))
        return 0;
    return qFromLittleEndian<quint16>(head.constData() + 28);
}

}  // namespace zv_test
