// The disc watcher and the drive list: arrivals and removals reported by
// mount root from an injected volume source (no drive, one, two, with and
// without a DICOMDIR), polling on the timer, discs already present at the
// start, a handler that pumps events, reports held back during an import; the optical drives from a sysfs-like
// folder and a list of mounts, and the replaceable drive source.
#include "catalogue/referenced_file_path.h"
#include "system/disc_watcher.h"
#include "system/drive_list.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QtTest>

#include <memory>

using zv::DiscWatcher;
using zv::MountedVolume;

namespace {

// A volume source whose answer the test changes between looks.
struct Volumes {
    QStringList roots;
    DiscWatcher::VolumeSource source()
    {
        return [this] { return roots; };
    }
};

QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy)
        out << call.at(0).toString();
    return out;
}

QList<MountedVolume> mounts_from(const QStringList& pairs)
{
    QList<MountedVolume> out;
    for (const QString& p : pairs) {
        const QStringList parts = p.split(" on ");
        out.append({parts.at(0), parts.at(1)});
    }
    return out;
}

}  // namespace

class TstDiscWatcher : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { zv::DriveList::clear_source(); }

    // ------------------------------------------------------------ the watcher

    void reports_changes_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("arrived");
        QTest::newRow("no drive, nothing happens") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("a disc stays") << QStringList{"/media/u/A"} << QStringList{"/media/u/A"} << QStringList{}
                                      << QStringList{};
        QTest::newRow("arrival") << QStringList{} << QStringList{"/media/u/A"} << QStringList{}
                                 << QStringList{"/media/u/A"};
        QTest::newRow("removal") << QStringList{"/media/u/A"} << QStringList{} << QStringList{"/media/u/A"}
                                 << QStringList{};
        QTest::newRow("two drives at once, in name order")
            << QStringList{} << QStringList{"/media/u/B", "/media/u/A"} << QStringList{}
            << QStringList{"/media/u/A", "/media/u/B"};
        QTest::newRow("one of two removed") << QStringList{"/media/u/A", "/media/u/B"} << QStringList{"/media/u/B"}
                                            << QStringList{"/media/u/A"} << QStringList{};
        QTest::newRow("discs swapped between two looks")
            << QStringList{"/media/u/A"} << QStringList{"/media/u/C"} << QStringList{"/media/u/A"}
            << QStringList{"/media/u/C"};
        QTest::newRow("duplicates and empty roots count once")
            << QStringList{} << QStringList{"/media/u/A", "", "/media/u/A"} << QStringList{}
            << QStringList{"/media/u/A"};
    }
    void reports_changes()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, arrived);
        Volumes v;
        v.roots = before;
        DiscWatcher w;
        w.set_volume_source(v.source());
        QSignalSpy arrivals(&w, &DiscWatcher::AfterArrival);
        QSignalSpy removals(&w, &DiscWatcher::AfterRemove);
        // Order of the two kinds: removals first.
        QStringList order;
        connect(&w, &DiscWatcher::AfterRemove, this, [&](const QString& r) { order << "-" + r; });
        connect(&w, &DiscWatcher::AfterArrival, this, [&](const QString& r) { order << "+" + r; });
        w.start();
        QCOMPARE(arrivals.count(), 0);  // what is there at the start is not news
        v.roots = after;
        w.poll();
        QCOMPARE(texts(removals), removed);
        QCOMPARE(texts(arrivals), arrived);
        QStringList expected_order;
        for (const QString& r : removed)
            expected_order << "-" + r;
        for (const QString& r : arrived)
            expected_order << "+" + r;
        QCOMPARE(order, expected_order);
        // A second look with nothing changed reports nothing more.
        w.poll();
        QCOMPARE(removals.count(), removed.size());
        QCOMPARE(arrivals.count(), arrived.size());
        w.stop();
    }

    // The watcher reports the disc, not what is on it: a disc with a DICOMDIR
    // and one without both arrive, and the handler finds the DICOMDIR (in
    // whatever letter case and version the disc shows it) under the root.
    void arrival_with_and_without_dicomdir_data()
    {
        QTest::addColumn<QString>("file");  // empty: none
        QTest::addColumn<bool>("found");
        QTest::newRow("DICOMDIR") << "DICOMDIR" << true;
        QTest::newRow("dicomdir") << "dicomdir" << true;
        QTest::newRow("DICOMDIR;1") << "DICOMDIR;1" << true;
        QTest::newRow("no DICOMDIR") << "" << false;
    }
    void arrival_with_and_without_dicomdir()
    {
        QFETCH(QString, file);
        QFETCH(bool, found);
        zv_test::IsolatedEnv env;
        const QString root = env.root() + "/media/DISC";
        QDir().mkpath(root);
        if (!file.isEmpty()) {
            QFile f(root + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Volumes v;
        DiscWatcher w;
        w.set_volume_source(v.source());
        w.start();
        QStringList seen;
        connect(&w, &DiscWatcher::AfterArrival, this, [&](const QString& drive) {
            const zv::ReferencedFile f = zv::ReferencedFileResolver(drive).resolve({"DICOMDIR"});
            seen << drive + (!f.refused && QFileInfo(f.path).isFile() ? " with" : " without");
        });
        v.roots = {root};
        w.poll();
        QCOMPARE(seen, QStringList{root + (found ? " with" : " without")});
    }

    void polls_on_its_timer()
    {
        Volumes v;
        DiscWatcher w;
        w.set_volume_source(v.source());
        w.set_interval(10);
        QCOMPARE(w.interval(), 10);
        QSignalSpy arrivals(&w, &DiscWatcher::AfterArrival);
        QSignalSpy removals(&w, &DiscWatcher::AfterRemove);
        w.start();
        QVERIFY(w.is_watching());
        v.roots = {"/media/u/A"};
        QTRY_COMPARE(arrivals.count(), 1);
        v.roots = {};
        QTRY_COMPARE(removals.count(), 1);
        w.stop();
        QVERIFY(!w.is_watching());
        v.roots = {"/media/u/B"};
        QTest::qWait(60);
        QCOMPARE(arrivals.count(), 1);
        // Watching again starts from what is mounted then.
        w.start();
        QTest::qWait(60);
        QCOMPARE(arrivals.count(), 1);
        QCOMPARE(w.known_roots(), QStringList{"/media/u/B"});
    }

    // A handler that runs an import pumps events, and the timer may look again
    // meanwhile: the same arrival is not reported twice.
    void handler_that_pumps_events()
    {
        Volumes v;
        DiscWatcher w;
        w.set_volume_source(v.source());
        w.set_interval(1);
        w.start();
        int arrivals = 0;
        connect(&w, &DiscWatcher::AfterArrival, this, [&] {
            ++arrivals;
            QTest::qWait(30);  // the timer fires meanwhile
            w.poll();
        });
        v.roots = {"/media/u/A"};
        QTRY_COMPARE(arrivals, 1);
        QTest::qWait(30);
        QCOMPARE(arrivals, 1);
    }

    // While an import runs the watcher is held: nothing is reported, by the
    // timer or by a look, and when the last hold ends what changed in between
    // is reported once. Each state during the hold is one entry ("" for no
    // disc, roots joined by ",").
    void held_changes_are_reported_on_release_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<int>("holds");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("arrived");
        const QString a = "/media/u/A", b = "/media/u/B";
        QTest::newRow("removed during the hold") << QStringList{a} << QStringList{""} << 1 << QStringList{a}
                                                 << QStringList{};
        QTest::newRow("arrived during the hold") << QStringList{} << QStringList{a} << 1 << QStringList{}
                                                 << QStringList{a};
        QTest::newRow("one out, another in") << QStringList{a} << QStringList{b} << 1 << QStringList{a}
                                             << QStringList{b};
        QTest::newRow("came and went") << QStringList{} << QStringList{a, ""} << 1 << QStringList{} << QStringList{};
        QTest::newRow("went and came back") << QStringList{a} << QStringList{"", a} << 1 << QStringList{}
                                            << QStringList{};
        QTest::newRow("two holds, removed") << QStringList{a, b} << QStringList{b} << 2 << QStringList{a}
                                            << QStringList{};
    }
    void held_changes_are_reported_on_release()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        QFETCH(int, holds);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, arrived);
        Volumes v;
        v.roots = before;
        DiscWatcher w;
        w.set_volume_source(v.source());
        w.set_interval(1);
        QSignalSpy arrivals(&w, &DiscWatcher::AfterArrival);
        QSignalSpy removals(&w, &DiscWatcher::AfterRemove);
        w.start();
        for (int i = 0; i < holds; ++i)
            w.hold();
        QVERIFY(w.is_held());
        for (const QString& state : during) {
            v.roots = state.split(',', Qt::SkipEmptyParts);
            w.poll();
            QTest::qWait(10);  // the timer looks too
        }
        QCOMPARE(removals.count() + arrivals.count(), 0);
        QCOMPARE(w.known_roots(), before);
        for (int i = 0; i < holds - 1; ++i) {
            w.release();
            QCOMPARE(removals.count() + arrivals.count(), 0);  // still held
        }
        w.release();  // the last one looks at once
        QVERIFY(!w.is_held());
        QCOMPARE(texts(removals), removed);
        QCOMPARE(texts(arrivals), arrived);
        // Reported once: neither another look, nor the timer, nor one release
        // too many reports it again.
        w.release();
        w.poll();
        QTest::qWait(10);
        QCOMPARE(removals.count(), removed.size());
        QCOMPARE(arrivals.count(), arrived.size());
        w.stop();
    }

    // Not watching, the end of a hold does not look by itself; the next look
    // reports what changed.
    void release_without_watching_does_not_look()
    {
        Volumes v;
        DiscWatcher w;
        w.set_volume_source(v.source());
        w.start();
        w.stop();
        QSignalSpy arrivals(&w, &DiscWatcher::AfterArrival);
        w.hold();
        v.roots = {"/media/u/A"};
        w.release();
        QCOMPARE(arrivals.count(), 0);
        w.poll();
        QCOMPARE(texts(arrivals), QStringList{"/media/u/A"});
    }

    // A watcher deleted by the handler of its own report stops reporting.
    void deleted_by_its_handler()
    {
        Volumes v;
        auto* w = new DiscWatcher;
        w->set_volume_source(v.source());
        w->start();
        int reports = 0;
        connect(w, &DiscWatcher::AfterArrival, this, [&] {
            ++reports;
            delete w;
        });
        v.roots = {"/media/u/A", "/media/u/B"};
        w->poll();
        QCOMPARE(reports, 1);
    }

    // Without a source the system's mounts are read; here they are whatever
    // optical volumes the machine has mounted.
    void system_source()
    {
        DiscWatcher w;
        w.start();
        QStringList expected = zv::optical_mount_roots(zv::mounted_volumes());
        expected.sort();
        QCOMPARE(w.known_roots(), expected);
        QSignalSpy arrivals(&w, &DiscWatcher::AfterArrival);
        w.poll();
        QCOMPARE(arrivals.count(), 0);
    }

    // ------------------------------------------------------------ optical devices and mounts

    void optical_devices_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("optical");
        QTest::newRow("sr0") << "/dev/sr0" << true;
        QTest::newRow("sr12") << "/dev/sr12" << true;
        QTest::newRow("disk") << "/dev/sda1" << false;
        QTest::newRow("loop") << "/dev/loop0" << false;
        QTest::newRow("no number") << "/dev/sr" << false;
        QTest::newRow("letters after") << "/dev/sr0p1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("network share") << "server:/export" << false;
    }
    void optical_devices()
    {
        QFETCH(QString, device);
        QFETCH(bool, optical);
        QCOMPARE(zv::is_optical_device(device), optical);
    }

    // A device named through a link ("/dev/cdrom") is the device it points to.
    void device_links_are_followed()
    {
        zv_test::IsolatedEnv env;
        const QString dev = env.root() + "/dev";
        QDir().mkpath(dev);
        QFile f(dev + "/sr3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QFile::link(dev + "/sr3", dev + "/cdrom"));
        QVERIFY(QFile::link(dev + "/sda", dev + "/disk"));
        QCOMPARE(zv::block_device_name(dev + "/cdrom"), "sr3");
        QVERIFY(zv::is_optical_device(dev + "/cdrom"));
        QVERIFY(!zv::is_optical_device(dev + "/disk"));
    }

    void optical_mount_roots_data()
    {
        QTest::addColumn<QStringList>("mounts");
        QTest::addColumn<QStringList>("roots");
        QTest::newRow("none") << QStringList{"/dev/vda1 on /", "tmpfs on /tmp"} << QStringList{};
        QTest::newRow("one disc") << QStringList{"/dev/vda1 on /", "/dev/sr0 on /media/u/DISC"}
                                  << QStringList{"/media/u/DISC"};
        QTest::newRow("two discs, in mount order")
            << QStringList{"/dev/sr1 on /media/u/B", "/dev/sda1 on /media/u/STICK", "/dev/sr0 on /media/u/A"}
            << QStringList{"/media/u/B", "/media/u/A"};
        QTest::newRow("one disc mounted twice")
            << QStringList{"/dev/sr0 on /media/u/A", "/dev/sr0 on /mnt/a", "/dev/sr0 on /media/u/A"}
            << QStringList{"/media/u/A", "/mnt/a"};
    }
    void optical_mount_roots()
    {
        QFETCH(QStringList, mounts);
        QFETCH(QStringList, roots);
        QCOMPARE(zv::optical_mount_roots(mounts_from(mounts)), roots);
    }

    // ------------------------------------------------------------ the drive list

    void drive_entries_data()
    {
        QTest::addColumn<QStringList>("block");   // entries of the sysfs folder
        QTest::addColumn<QStringList>("mounts");
        QTest::addColumn<QStringList>("drives");
        QTest::newRow("no drive") << QStringList{"vda", "loop0", "zram0"} << QStringList{"/dev/vda1 on /"}
                                  << QStringList{};
        QTest::newRow("one drive, no disc") << QStringList{"vda", "sr0"} << QStringList{"/dev/vda1 on /"}
                                            << QStringList{"/dev/sr0"};
        QTest::newRow("one drive with a disc") << QStringList{"sr0"} << QStringList{"/dev/sr0 on /media/u/DISC"}
                                               << QStringList{"/media/u/DISC"};
        QTest::newRow("three drives in number order")
            << QStringList{"sr10", "sda", "sr1", "sr0"}
            << QStringList{"/dev/sr1 on /media/u/D1", "/dev/sda1 on /media/u/STICK"}
            << QStringList{"/dev/sr0", "/media/u/D1", "/dev/sr10"};
        QTest::newRow("a disc mounted on a drive not listed") << QStringList{"sr0"}
                                                            << QStringList{"/dev/sr1 on /media/u/X"}
                                                            << QStringList{"/dev/sr0"};
    }
    void drive_entries()
    {
        QFETCH(QStringList, block);
        QFETCH(QStringList, mounts);
        QFETCH(QStringList, drives);
        zv_test::IsolatedEnv env;
        const QString sys = env.root() + "/sys/class/block";
        for (const QString& b : block)
            QVERIFY(QDir().mkpath(sys + "/" + b));
        QCOMPARE(zv::optical_drive_entries(sys, mounts_from(mounts)), drives);
    }

    void drive_list_of_the_machine()
    {
        // Whatever the machine has: every entry is a mount root or a device.
        const QStringList drives = zv::DriveList::optical_drives();
        QCOMPARE(drives, zv::optical_drive_entries("/sys/class/block", zv::mounted_volumes()));
        for (const QString& d : drives)
            QVERIFY2(d.startsWith("/dev/sr") || QFileInfo(d).isDir(), qPrintable(d));
    }

    void drive_list_source_can_be_replaced()
    {
        zv::DriveList::set_source([] { return QStringList{"/media/u/E", "/media/u/F"}; });
        QCOMPARE(zv::DriveList::optical_drives(), (QStringList{"/media/u/E", "/media/u/F"}));
        zv::DriveList::set_source([] { return QStringList{}; });
        QVERIFY(zv::DriveList::optical_drives().isEmpty());
        zv::DriveList::clear_source();
        QCOMPARE(zv::DriveList::optical_drives(), zv::optical_drive_entries("/sys/class/block", zv::mounted_volumes()));
    }
};

QTEST_MAIN(TstDiscWatcher)
#include "tst_disc_watcher.moc"
