// Why a DICOM file or a folder does not load, in the words the messages use:
// the loader's status and what the file system says, also for a user whom
// the permissions refuse (the suite runs as root, so that case runs in a
// child process that gives its rights up first).
#include "catalogue/load_failure.h"
#include "dicom/dicom_dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kPydicomFiles = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files");

// The id the child takes when the suite runs as root: nobody.
constexpr uid_t kUnprivilegedId = 65534;

// Exit code of a child that could not give its rights up.
constexpr int kCouldNotDrop = 2;

struct UnprivilegedAnswer {
    bool ran = false;  // false: the rights could not be given up here
    QString answer;
};

// Runs `ask` as a user without rights and returns its answer: in this
// process when it is not root, else in a child that drops to nobody first.
// An answer of a child that failed otherwise is empty, which no check takes.
UnprivilegedAnswer as_unprivileged(const std::function<QString()>& ask)
{
    if (geteuid() != 0)
        return {true, ask()};
    int fds[2];
    if (pipe(fds) != 0)
        return {true, {}};
    const pid_t child = fork();
    if (child < 0)
        return {true, {}};
    if (child == 0) {
        ::close(fds[0]);
        if (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0)
            _exit(kCouldNotDrop);
        const QByteArray answer = ask().toUtf8();
        const bool written = ::write(fds[1], answer.constData(), size_t(answer.size())) == answer.size();
        _exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[256];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    ::close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotDrop)
        return {false, {}};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {true, {}};
    return {true, QString::fromUtf8(answer)};
}

// The answer of `ask` as a user without rights; skips the row where rights
// cannot be given up.
#define UNPRIVILEGED(result, ask)                                          \
    const UnprivilegedAnswer result##_run = as_unprivileged(ask);          \
    if (!result##_run.ran)                                                 \
        QSKIP("this process cannot give its rights up");                   \
    const QString result = result##_run.answer

QString load_reason(const QString& path)
{
    zv::DicomDataSet ds;
    ds.EnableMethodErrors = false;
    return zv::dicom_failure_reason(ds.LoadDS(path), path);
}

}  // namespace

class TestLoadFailure : public QObject {
    Q_OBJECT

private slots:
    void file_reasons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << "text" << "Not a DICOM File!";
        QTest::newRow("empty") << "empty" << "Not a DICOM File!";
        QTest::newRow("missing") << "missing" << "file not found";
        QTest::newRow("a folder in its place") << "folder" << "is a folder, not a file";
        QTest::newRow("ends early") << "truncated" << "file ends early";
        QTest::newRow("permission denied") << "locked" << "permission denied";
    }
    void file_reasons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Others may pass through the folder, so that only the file refuses.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        QString path = dir.filePath("file.dcm");
        if (kind == "text" || kind == "empty") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "text")
                f.write("not a data set\n");
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "truncated") {
            if (!QFileInfo::exists(kPydicomFiles + "/rtplan_truncated.dcm"))
                QSKIP("python3-pydicom's test files are not installed");
            path = kPydicomFiles + "/rtplan_truncated.dcm";
        } else if (kind == "locked") {
            if (!QFileInfo::exists(kPydicomFiles + "/MR_small.dcm"))
                QSKIP("python3-pydicom's test files are not installed");
            QVERIFY(QFile::copy(kPydicomFiles + "/MR_small.dcm", path));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        if (kind == "locked") {
            UNPRIVILEGED(got, [path] { return load_reason(path); });
            QCOMPARE(got, reason);
        } else {
            QCOMPARE(load_reason(path), reason);
        }
    }

    void messages()
    {
        QCOMPARE(zv::dicom_load_failure_message(zv::DicomStatus::Truncated, "/a/b.dcm"),
                 QStringLiteral("Error loading file [/a/b.dcm] file ends early"));
        QCOMPARE(zv::dicom_load_failure_message(zv::DicomStatus::NotDicom, "/a/b.dcm"),
                 QStringLiteral("Error loading file [/a/b.dcm] Not a DICOM File!"));
        QCOMPARE(zv::dicom_show_failure_message(QStringLiteral("the compressed picture cannot be decoded"), "/c.dcm"),
                 QStringLiteral("Error Loading Dicom file [/c.dcm] the compressed picture cannot be decoded"));
    }

    void folder_reasons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("readable") << "readable" << "";
        QTest::newRow("missing") << "missing" << "folder not found";
        QTest::newRow("a file") << "file" << "is not a folder";
        QTest::newRow("permission denied") << "locked" << "permission denied";
    }
    void folder_reasons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        const QString path = dir.filePath("folder");
        if (kind == "readable" || kind == "locked")
            QVERIFY(QDir().mkpath(path));
        if (kind == "file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (kind == "locked")
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        if (kind == "locked") {
            UNPRIVILEGED(got, [path] { return zv::folder_unreadable_reason(path); });
            QCOMPARE(got, reason);
        } else {
            QCOMPARE(zv::folder_unreadable_reason(path), reason);
        }
    }
};

QTEST_GUILESS_MAIN(TestLoadFailure)
#include "tst_load_failure.moc"
