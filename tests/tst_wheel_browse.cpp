// The wheel over a series of 40 images: a burst of turns sent at once ends on
// the image the turns lead to in one load, with the label and indexes right;
// turns that come while a load pumps events are taken after it; images read
// ahead are taken without a read of the disc and show exactly what a read of
// the disc shows; a step reaches the screen in one paint of its viewport,
// caption included; the read-ahead of a viewport is dropped when it leaves
// its series.
#include "dicom/dicom_dataset.h"
#include "imaging/bitmap.h"
#include "tests/browse_fixture.h"
#include "tests/dicom_read_counter.h"
#include "viewer/read_ahead.h"
#include "widgets/image_control.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using zv_test::BrowseViewer;
using zv_test::FixtureCatalogue;

namespace {

constexpr int kImages = 40;

// Turns like "30x-120,12x120": thirty turns toward the user, then twelve away.
QList<int> Turns(const QString& text)
{
    QList<int> deltas;
    for (const QString& run : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = run.split(u'x');
        const int times = parts.size() == 2 ? parts[0].toInt() : 1;
        const int delta = parts.last().toInt();
        for (int k = 0; k < times; ++k)
            deltas << delta;
    }
    return deltas;
}

// Puts the wheel events in the queue at once, as a fast flick leaves them
// while a picture loads.
void post_turns(zv::ImageControl* target, const QList<int>& deltas)
{
    const QPointF at(10, 10);
    for (int d : deltas)
        QCoreApplication::postEvent(target, new QWheelEvent(at, target->mapToGlobal(at), QPoint(), QPoint(0, d),
                                                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
}

bool Behind(const TForm1& f)
{
    for (int v = 0; v < 4; ++v)
        if (f.wheel_catch_up.behind(v))
            return true;
    return false;
}

// Runs the event loop until the queued turns are delivered and caught up.
void Settle(TForm1& f)
{
    QCoreApplication::processEvents();
    QTRY_VERIFY(!Behind(f));
    QCoreApplication::processEvents();
}

// Viewport v shows image i of series s of the current study, loaded.
void Place(TForm1& f, int v, int s, int i)
{
    const _Image_Record* image = zv::catalogue_image(patient_records, f.current_patient, f.current_study, s, i);
    QVERIFY(image);
    f.load_catalogue_file(f.viewport_image(v), f.viewport_cine(v), image->file_name);
    f.image_forms.series_index[size_t(v)] = s;
    f.image_forms.image_index[size_t(v)] = i;
}

// What a viewport shows and knows after a load.
QStringList viewport_state(TForm1& f, int v)
{
    const size_t n = size_t(v);
    zv::ImageControl* image = f.viewport_image(v);
    QStringList state;
    const zv::BitmapPtr b = image->Bitmap();
    if (!b)
        return {QStringLiteral("no bitmap")};
    state << QStringLiteral("bitmap %1 %2x%3 bits %4 signed %5 mono1 %6")
                 .arg(int(b->format))
                 .arg(b->width)
                 .arg(b->height)
                 .arg(b->bits_stored)
                 .arg(b->is_signed)
                 .arg(b->monochrome1);
    state << QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(b->data.data()), qsizetype(b->data.size())).toBase64());
    const QImage& shown = image->display_image();
    state << QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(shown.constBits()), qsizetype(shown.sizeInBytes())).toBase64());
    const dicom_var& dv = f.image_forms.dicom[n];
    state << QStringLiteral("window %1/%2 file window %3/%4 rescale %5/%6 modality %7")
                 .arg(f.image_forms.ww[n])
                 .arg(f.image_forms.wl[n])
                 .arg(f.image_forms.dicom_ww[n])
                 .arg(f.image_forms.dicom_wl[n])
                 .arg(f.image_forms.rescale_intercept[n])
                 .arg(f.image_forms.rescale_slope[n])
                 .arg(f.image_forms.modality[n]);
    state << QStringLiteral("%1 | %2 | %3 | %4 | %5 | frames %6 | bits %7 | spacing %8/%9")
                 .arg(dv.patient_name, dv.patient_id, dv.series_instance_uid, dv.series_number)
                 .arg(dv.instance_number)
                 .arg(dv.frames_count)
                 .arg(dv.bits_stored)
                 .arg(dv.pixel_spacing_row)
                 .arg(dv.pixel_spacing_col);
    for (int k = 0; k < 4; ++k)
        state << f.image_forms.orientation_labels[n * 4 + size_t(k)];
    state << f.viewport_label(v)->text() << f.image_forms.ww_wl_text[n] << f.image_forms.file_name[n]
          << f.image_info_text;
    return state;
}

const QString kPydicomFiles = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files");

// Counts the paints of the whole of the widgets it watches (an overlay
// label changing repaints a strip of the picture under it besides).
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(o); w && static_cast<QPaintEvent*>(e)->rect() == w->rect())
                ++paints;
        return QObject::eventFilter(o, e);
    }
};


// The compositions of a window as Qt puts them on the screen, each ended by
// one flush, and the paints of the watched widgets in each: a paint belongs
// to the composition the window's last update request began.
class Compositions : public QObject {
public:
    struct Paint {
        int composition;
        QObject* widget;
        QRegion region;
    };
    QList<Paint> paints;

    // The compositions in which a watched widget painted.
    int count() const
    {
        QSet<int> seen;
        for (const Paint& p : paints)
            seen.insert(p.composition);
        return int(seen.size());
    }
    QList<QRegion> regions_of(const QObject* widget) const
    {
        QList<QRegion> regions;
        for (const Paint& p : paints)
            if (p.widget == widget)
                regions << p.region;
        return regions;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            ++requests_;
        else if (e->type() == QEvent::Paint)
            paints << Paint{requests_, o, static_cast<QPaintEvent*>(e)->region()};
        return QObject::eventFilter(o, e);
    }

private:
    int requests_ = 0;
};

// Pixels of the window as the screen has them that look like the yellow caption.
int caption_pixels_on_screen(QWidget& window, const QLabel& label)
{
    const QPoint at = label.mapTo(&window, QPoint(0, 0));
    const QImage shown = window.screen()
                             ->grabWindow(window.winId(), at.x(), at.y(), label.width(), label.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            n += c.red() > 150 && c.green() > 150 && c.blue() < 100;
        }
    return n;
}

}  // namespace

class TestWheelBrowse : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<BrowseViewer> viewer_;
    std::unique_ptr<QTemporaryDir> dir_;
    FixtureCatalogue fixture_;

    // The fixture's two studies with series of 40 images; the first image of
    // each series of the first study in the viewports.
    TForm1& fresh_viewer(bool read_ahead)
    {
        viewer_.reset();
        viewer_ = std::make_unique<BrowseViewer>();
        dir_ = std::make_unique<QTemporaryDir>();
        fixture_ = zv_test::write_two_studies(dir_->path(), *viewer_->form, kImages);
        TForm1& f = *viewer_->form;
        f.read_ahead().set_enabled(read_ahead);
        f.Populate_Study_List();
        return f;
    }

private slots:
    void cleanup()
    {
        viewer_.reset();
        dir_.reset();
    }

    void burst_settles_on_the_image_the_turns_lead_to_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("turns");
        QTest::addColumn<int>("through");  // the viewport the events reach
        QTest::addColumn<int>("landing");
        QTest::addColumn<int>("loads");
        QTest::newRow("45 forward from 0: the last") << 0 << 1 << "45x-120" << 0 << 39 << 1;
        QTest::newRow("a flick forward and back") << 5 << 1 << "30x-120,12x120" << 0 << 23 << 1;
        // Turn by turn: two refused at 0, then three forward (the net sum, -2, would be refused whole).
        QTest::newRow("past the first: refused, then forward") << 2 << 1 << "4x120,3x-120" << 0 << 3 << 1;
        QTest::newRow("step 5: to 38, no clamping to 39") << 3 << 5 << "10x-120" << 0 << 38 << 1;
        QTest::newRow("step 10 back and forth") << 15 << 10 << "4x120,2x-120" << 0 << 25 << 1;
        QTest::newRow("fine turns do nothing") << 4 << 1 << "6x60,6x-119,-120" << 0 << 5 << 1;
        QTest::newRow("two notches a turn count once") << 4 << 1 << "3x-240" << 0 << 7 << 1;
        QTest::newRow("events on another viewport move the active one") << 10 << 1 << "20x-120" << 2 << 30 << 1;
        QTest::newRow("back where it started: loaded once") << 10 << 1 << "-120,120" << 0 << 10 << 1;
        QTest::newRow("all refused at the last: no load") << 39 << 1 << "8x-120" << 0 << 39 << 0;
    }

    void burst_settles_on_the_image_the_turns_lead_to()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(QString, turns);
        QFETCH(int, through);
        QFETCH(int, landing);
        QFETCH(int, loads);
        TForm1& f = fresh_viewer(false);
        f.View_Four_Images_Act->Execute();
        Place(f, 0, 0, from);
        Place(f, 2, 2, 7);
        f.browse_step = step;
        const QList<int> deltas = Turns(turns);
        const uint64_t reads = zv_test::dicom_reads();
        const int64_t caught_up = f.wheel_catch_up.loads();

        post_turns(f.viewport_image(through), deltas);
        Settle(f);

        QCOMPARE(f.image_forms.image_index[0], landing);
        QCOMPARE(f.image_forms.series_index[0], 0);
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, landing));
        QCOMPARE(f.image_Label1->text(), QStringLiteral("Se# 1, Img# %1").arg(landing + 1));
        QVERIFY(f.image_Label1->isVisibleTo(&f));
        QCOMPARE(f.Image1->Bitmap()->sample(0, 0), (landing + 1) * 100 + 7);
        // One load for the whole burst, none when every turn was refused.
        QVERIFY(deltas.size() >= 2);
        QCOMPARE(zv_test::dicom_reads() - reads, uint64_t(loads));
        QCOMPARE(f.wheel_catch_up.loads() - caught_up, int64_t(loads));
        // The viewport the events reached keeps its image.
        QCOMPARE(f.image_forms.image_index[2], 7);
        QCOMPARE(f.image_forms.file_name[2], fixture_.file(0, 2, 7));
        QVERIFY(viewer_->messages.isEmpty());
    }

    // A load that pumps events (here the missing-file message) delivers the
    // turns that come meanwhile, and a queued catch-up too, inside the load:
    // nothing is loaded inside it, and the turns are caught up after it.
    void turns_during_a_load_that_pumps_events()
    {
        TForm1& f = fresh_viewer(false);
        Place(f, 0, 0, 0);
        const QString missing = fixture_.file(0, 0, 5);
        QVERIFY(QFile::remove(missing));
        QStringList texts;
        int nested_reads = -1;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                texts << box->text();
            if (texts.size() == 1) {
                const uint64_t before = zv_test::dicom_reads();
                post_turns(f.Image1, Turns("2x-120"));
                QCoreApplication::processEvents();
                f.catch_up_wheel();
                nested_reads = int(zv_test::dicom_reads() - before);
            }
            return int(QMessageBox::Ok);
        });
        const uint64_t reads = zv_test::dicom_reads();

        post_turns(f.Image1, Turns("5x-120"));
        Settle(f);

        QCOMPARE(texts, QStringList{"Error Dicom File [" + missing + "] does not Exist"});
        QCOMPARE(nested_reads, 0);
        QCOMPARE(f.image_forms.image_index[0], 7);
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, 7));
        QCOMPARE(f.image_Label1->text(), QStringLiteral("Se# 1, Img# 8"));
        QCOMPARE(zv_test::dicom_reads() - reads, uint64_t(1));
    }

    // An arrow key between the turns and their catch-up steps from where the
    // turns left the index, and the catch-up then has nothing left to load.
    void a_key_step_before_the_catch_up()
    {
        TForm1& f = fresh_viewer(false);
        Place(f, 0, 0, 10);
        const uint64_t reads = zv_test::dicom_reads();
        post_turns(f.Image1, Turns("4x-120"));
        QCoreApplication::postEvent(f.Image1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        Settle(f);
        QCOMPARE(f.image_forms.image_index[0], 15);
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, 15));
        QCOMPARE(f.image_Label1->text(), QStringLiteral("Se# 1, Img# 16"));
        QCOMPARE(zv_test::dicom_reads() - reads, uint64_t(1));
    }

    // The next image is taken from the read-ahead, without a read of the
    // disc, and the viewport then shows and knows exactly what it shows and
    // knows after a read of the disc: the fixture's image, and real files of
    // several kinds put in its place.
    void next_image_from_the_read_ahead_is_a_disc_read_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("written image") << QString();
        for (const char* name : {"CT_small.dcm", "MR_small.dcm", "JPEG2000.dcm", "MR_small_jpeg_ls_lossless.dcm",
                                 "SC_rgb_rle.dcm", "JPEG-lossy.dcm", "MR_small_bigendian.dcm"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void next_image_from_the_read_ahead_is_a_disc_read()
    {
        QFETCH(QString, file);
        TForm1& f = fresh_viewer(true);
        const QString path = fixture_.file(0, 0, 5);
        if (!file.isEmpty()) {
            if (!QFileInfo::exists(kPydicomFiles + "/" + file))
                QSKIP("pydicom's test files are not installed");
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::copy(kPydicomFiles + "/" + file, path));
        }
        Place(f, 0, 0, 3);
        f.Next_Image_Act->Execute();  // to 4: the read-ahead follows
        QTRY_VERIFY(f.read_ahead().holds(0, path));
        f.read_ahead().wait_idle();
        const uint64_t reads = zv_test::dicom_reads();
        const int64_t worker_reads = f.read_ahead().reads();
        const int64_t taken = f.read_ahead().taken();
        f.Next_Image_Act->Execute();  // to 5
        QCOMPARE(f.read_ahead().taken() - taken, int64_t(1));
        QCOMPARE(f.image_forms.file_name[0], path);
        QVERIFY(!f.read_ahead().holds(0, path));
        const QStringList warm = viewport_state(f, 0);
        // Every read of a file since was a worker's, ahead of image 5.
        f.read_ahead().wait_idle();
        QCOMPARE(int64_t(zv_test::dicom_reads() - reads), f.read_ahead().reads() - worker_reads);
        f.read_ahead().set_enabled(false);

        // The same step with the file read from the disc.
        f.Previous_Image_Act->Execute();
        const uint64_t cold_reads = zv_test::dicom_reads();
        f.Next_Image_Act->Execute();
        QCOMPARE(zv_test::dicom_reads() - cold_reads, uint64_t(1));
        QCOMPARE(viewport_state(f, 0), warm);
        QVERIFY(viewer_->messages.isEmpty());
    }

    // Turn by turn through the series with the wheel, each turn finds its
    // image read ahead: the workers read, the viewport never does.
    void wheel_turns_find_their_images_read_ahead()
    {
        TForm1& f = fresh_viewer(true);
        Place(f, 0, 0, 0);
        f.Next_Image_Act->Execute();
        const int64_t taken = f.read_ahead().taken();
        int viewport_reads = 0;
        for (int i = 2; i < 20; ++i) {
            QTRY_VERIFY(f.read_ahead().holds(0, fixture_.file(0, 0, i)));
            f.read_ahead().wait_idle();
            const uint64_t before = zv_test::dicom_reads();
            const int64_t worker_reads = f.read_ahead().reads();
            post_turns(f.Image1, {-120});
            Settle(f);
            f.read_ahead().wait_idle();
            viewport_reads += int(int64_t(zv_test::dicom_reads() - before) -
                                  (f.read_ahead().reads() - worker_reads));
            QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, i));
            QCOMPARE(f.image_Label1->text(), QStringLiteral("Se# 1, Img# %1").arg(i + 1));
            QCOMPARE(f.Image1->Bitmap()->sample(2, 1), (i + 1) * 100 + 7 + 7);
            QVERIFY(f.read_ahead().held_bytes() <= f.read_ahead().slot_budget() * 4);
        }
        QCOMPARE(f.read_ahead().taken() - taken, int64_t(18));
        QCOMPARE(viewport_reads, 0);
    }

    // A step paints each viewport it loads once, with the new picture.
    void a_step_is_painted_once_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("viewports");
        QTest::newRow("next image") << "next image" << 1;
        QTest::newRow("arrow key") << "key" << 1;
        QTest::newRow("wheel burst") << "wheel" << 1;
        QTest::newRow("next page, four viewports") << "page" << 4;
    }

    void a_step_is_painted_once()
    {
        QFETCH(QString, step);
        QFETCH(int, viewports);
        TForm1& f = fresh_viewer(false);
        if (viewports == 4) {
            f.View_Four_Images_Act->Execute();
            Place(f, 3, 1, 3);
        }
        Place(f, 0, 0, 3);
        QCoreApplication::processEvents();
        PaintCount count;
        for (int v = 0; v < viewports; ++v)
            f.viewport_image(v)->installEventFilter(&count);
        if (step == "next image")
            f.Next_Image_Act->Execute();
        else if (step == "key")
            QTest::keyClick(f.Image1, Qt::Key_Down);
        else if (step == "wheel")
            post_turns(f.Image1, Turns("5x-120"));
        else
            f.Next_Page_Act->Execute();
        Settle(f);
        QCoreApplication::processEvents();
        QCOMPARE(count.paints, viewports);
        const int landing = step == "wheel" ? 8 : 4;
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, landing));
        // What was painted is the new picture: the control's screen, grabbed
        // without a new paint, matches a fresh rendering of it.
        const QImage shown = f.Image1->grab().toImage();
        const int paints = count.paints;
        f.Image1->RepaintAll();
        QCOMPARE(count.paints, paints + 1);
        QCOMPARE(f.Image1->grab().toImage(), shown);
    }

    // An image step puts its viewport on the screen in one paint, caption
    // included: the whole viewport painted once, in one composition of the
    // window, and no second paint of the caption's corner after it.
    void a_step_is_one_paint_caption_included_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("read_ahead");
        QTest::newRow("wheel turn") << "wheel" << false;
        QTest::newRow("wheel turn, read ahead") << "wheel" << true;
        QTest::newRow("next image") << "next image" << false;
    }

    void a_step_is_one_paint_caption_included()
    {
        QFETCH(QString, step);
        QFETCH(bool, read_ahead);
        TForm1& f = fresh_viewer(read_ahead);
        Place(f, 0, 0, 3);
        f.Next_Image_Act->Execute();
        f.read_ahead().wait_idle();
        Settle(f);
        QLabel* caption = f.image_Label1;
        Compositions watched;
        f.installEventFilter(&watched);
        f.Image1->installEventFilter(&watched);
        caption->installEventFilter(&watched);

        if (step == "wheel")
            post_turns(f.Image1, Turns("-120"));
        else
            f.Next_Image_Act->Execute();
        Settle(f);
        QCoreApplication::processEvents();

        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, 5));
        QCOMPARE(caption->text(), QStringLiteral("Se# 1, Img# 6"));
        QVERIFY(caption->isVisibleTo(&f));
        QCOMPARE(watched.regions_of(f.Image1), QList<QRegion>{QRegion(f.Image1->rect())});
        QVERIFY(watched.regions_of(caption).size() <= 1);
        QCOMPARE(watched.count(), 1);
        // The caption is on the screen with the picture, and follows its
        // label: hidden, as a drag hides it, it leaves the screen.
        QVERIFY(caption_pixels_on_screen(f, *caption) > 20);
        caption->hide();
        QCoreApplication::processEvents();
        QCOMPARE(caption_pixels_on_screen(f, *caption), 0);
        caption->show();
        QCoreApplication::processEvents();
        QVERIFY(caption_pixels_on_screen(f, *caption) > 20);
    }

    void read_ahead_is_dropped_when_the_viewport_leaves_the_series_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("next series") << "next series";
        QTest::newRow("strip click") << "strip click";
        QTest::newRow("next study") << "next study";
        QTest::newRow("disc removal empties it") << "disc removal";
        QTest::newRow("a file of no series") << "single file";
    }

    void read_ahead_is_dropped_when_the_viewport_leaves_the_series()
    {
        QFETCH(QString, way);
        TForm1& f = fresh_viewer(true);
        Place(f, 0, 0, 3);
        f.Next_Image_Act->Execute();
        QTRY_VERIFY(f.read_ahead().holds(0, fixture_.file(0, 0, 5)));
        QVERIFY(f.read_ahead().held_bytes(0) > 0);
        const QString key = f.read_ahead().key(0);
        QVERIFY(!key.isEmpty());

        if (way == "next series") {
            f.Next_Series_Act->Execute();
        } else if (way == "strip click") {
            f.thumbnail_under_mouse = 1;
            f.ImageEnMView1Click(f.ImageEnMView1);
        } else if (way == "next study") {
            f.Next_Study_Act->Execute();
        } else if (way == "disc removal") {
            f.CDEvents1AfterRemove(&f, QStringLiteral("/media/cdrom"));
        } else if (way == "single file") {
            f.Load_Dicom_Into_Viewport(f.Image1, f.Cine1, kPydicomFiles + "/CT_small.dcm");
        }
        f.read_ahead().wait_idle();
        QTRY_COMPARE(f.read_ahead().held_bytes(0), uint64_t(0));
        QVERIFY(f.read_ahead().key(0).isEmpty());
        QVERIFY(!f.read_ahead().holds(0, fixture_.file(0, 0, 5)));
    }

    // Four viewports stepping page by page through their series: each reads
    // ahead for itself and all stay within the budget.
    void four_viewports_read_ahead_within_the_budget()
    {
        TForm1& f = fresh_viewer(true);
        f.View_Four_Images_Act->Execute();
        Place(f, 3, 1, 0);
        for (int i = 1; i < 30; ++i) {
            f.Next_Page_Act->Execute();
            QVERIFY(f.read_ahead().held_bytes() <= f.read_ahead().slot_budget() * 4);
        }
        f.read_ahead().wait_idle();
        for (int v = 0; v < 4; ++v) {
            QCOMPARE(f.image_forms.image_index[size_t(v)], 29);
            QVERIFY(f.read_ahead().holds(v, fixture_.file(0, v == 3 ? 1 : v, 30)));
        }
        QVERIFY(f.read_ahead().held_bytes() <= f.read_ahead().slot_budget() * 4);
    }
};

QTEST_MAIN(TestWheelBrowse)
#include "tst_wheel_browse.moc"
