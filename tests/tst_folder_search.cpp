// The folder import's file search: what it finds below a folder, what it
// leaves out, and how its pump stops it. Plain logic: this program links the
// core library only.
#include "catalogue/folder_search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool write_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x", 1) == 1;
}

}  // namespace

class TestFolderSearch : public QObject {
    Q_OBJECT
private slots:
    void finds_every_file_below_the_folder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        QVERIFY(QDir(root).mkpath("sub/deeper"));
        for (const char* name : {"a.dcm", ".hidden", "IM0001", "thumb.tum", "THUMB2.TUM", "sub/b.jpg",
                                 "sub/deeper/c", "sub/deeper/d.tum.bak"})
            QVERIFY(write_file(root + "/" + name));
        // A link back up the tree is not followed; a link to a file is a file.
        QVERIFY(QFile::link(root, root + "/sub/loop"));
        QVERIFY(QFile::link(root + "/a.dcm", root + "/sub/a-link.dcm"));

        QStringList found;
        int pumps = 0;
        zv::search_folder_files(
            root, [&found](const QString& path) { found << path; },
            [&pumps] {
                ++pumps;
                return true;
            });
        found.sort();
        QStringList expected;
        for (const char* name : {".hidden", "IM0001", "a.dcm", "sub/a-link.dcm", "sub/b.jpg", "sub/deeper/c",
                                 "sub/deeper/d.tum.bak"})
            expected << root + "/" + name;
        expected.sort();
        QCOMPARE(found, expected);
        QCOMPARE(pumps, 0);  // fewer files than one pump's share
    }

    // The pump is served after every share of files, the thumbnails counted
    // too; when it says stop, the search ends there.
    void pump_serves_and_stops()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int files = 2 * zv::kFilesPerPump + 10;
        for (int i = 0; i < files; ++i)
            QVERIFY(write_file(dir.path() + QStringLiteral("/f%1%2").arg(i).arg(i % 2 ? ".dcm" : ".tum")));
        int found = 0, pumps = 0;
        zv::search_folder_files(
            dir.path(), [&found](const QString&) { ++found; },
            [&pumps] {
                ++pumps;
                return true;
            });
        QCOMPARE(found, files / 2);
        QCOMPARE(pumps, 2);

        found = pumps = 0;
        int found_at_stop = -1;
        zv::search_folder_files(
            dir.path(), [&found](const QString&) { ++found; },
            [&] {
                ++pumps;
                found_at_stop = found;
                return false;
            });
        QCOMPARE(pumps, 1);
        QCOMPARE(found, found_at_stop);
        QVERIFY(found < files / 2);
    }
};

QTEST_GUILESS_MAIN(TestFolderSearch)
#include "tst_folder_search.moc"
