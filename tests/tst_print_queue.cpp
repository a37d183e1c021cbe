// The print queue: which page file each add writes and what the count shows,
// deletes and page layouts (no sequence of layouts drops a stored picture:
// the count and the page files stay), a failed add that leaves the count and
// the pages as they were
// (a full disc, a folder that is gone), the refusals, and the pictures
// stored: a windowed 12-bit image as DCMTK renders it at the same window and
// as "Save To File" writes it, a cine's current frame without the viewport's
// brightness.
#include "output/export_files.h"
#include "output/print_queue.h"
#include "tests/dicom_fixtures.h"
#include "tests/file_size_limit.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

using zv_test::FileSizeLimit;
using zv_test::ViewerForm;

namespace {

// A picture of one colour; add i of a test uses colour_of(i).
QImage plain_picture(QRgb colour, int w = 64, int h = 48)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

QRgb colour_of(int i) { return qRgb(20 + 30 * i, 200 - 25 * i, 7 * i); }

// Colour of the middle pixel of a page file; 0 when it does not read.
QRgb page_colour(const QString& path)
{
    const QImage img(path);
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF;
}

// A 33 x 21 12-bit ramp written to path, loaded into viewport 0 and shown at
// window 1400 / level 900; null when it could not be written or loaded.
zv::ImageControl* load_windowed_ramp(ViewerForm& v, const QString& path)
{
    zv_test::GreyImageSpec spec;
    spec.rows = 21;
    spec.columns = 33;
    spec.bits_stored = 12;
    spec.sample = [](int, int x, int y) { return 60 * x + 17 * y; };
    if (!zv_test::write_grey_dicom(path, spec))
        return nullptr;
    v.load(0, path);
    zv::ImageControl* image = v.image(0);
    if (!image->Bitmap())
        return nullptr;
    v.f().apply_viewport_window(image, 1400, 900, true, true);
    return image;
}

}  // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT

private slots:
    // Each step: "max N" is a page layout, "add" stores the next picture,
    // "del" drops the last page. pages: the page each add wrote.
    void queue_table_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ready");
        QTest::newRow("max 2, three adds rewrite page 2") << "max2 add add add" << "1 2 2" << 2 << true;
        QTest::newRow("delete after two adds, then add") << "max2 add add del add" << "1 2 2" << 2 << true;
        QTest::newRow("delete at count 0 leaves 0") << "max2 del" << "" << 0 << false;
        QTest::newRow("max 6 with 4 stored waits") << "max6 add add add add" << "1 2 3 4" << 4 << false;
        QTest::newRow("max 6 with 6 stored prints") << "max6 add add add add add add" << "1 2 3 4 5 6" << 6 << true;
        QTest::newRow("max 4 lowered to 2 with 4 stored") << "max4 add add add add max2" << "1 2 3 4" << 4 << true;
        QTest::newRow("lowered, the next add rewrites the page of the count")
            << "max4 add add add max2 add" << "1 2 3 3" << 3 << true;
        QTest::newRow("2 stored, layout 1, layout 2") << "max2 add add max1 max2" << "1 2" << 2 << true;
        QTest::newRow("4 stored, layout 1, layout 6") << "max4 add add add add max1 max6" << "1 2 3 4" << 4 << false;
        QTest::newRow("4 stored, layout 1, layout 6, two more")
            << "max4 add add add add max1 max6 add add" << "1 2 3 4 5 6" << 6 << true;
        QTest::newRow("6 stored, layouts 1, 2, 4, 6") << "max6 add add add add add add max1 max2 max4 max6"
                                                      << "1 2 3 4 5 6" << 6 << true;
        QTest::newRow("max 2 raised to 6 keeps the count") << "max2 add add max6 add" << "1 2 3" << 3 << false;
        QTest::newRow("max 1") << "max1 add add" << "1 1" << 1 << true;
    }
    void queue_table()
    {
        QFETCH(QString, steps);
        QFETCH(QString, pages);
        QFETCH(int, count);
        QFETCH(bool, ready);
        QTemporaryDir dir;
        uint8_t stored = 0;
        int32_t format = 0;
        zv::PrintQueue queue(stored, format, dir.path() + "/");
        QStringList written;
        QMap<int, QRgb> last_colour;
        int adds = 0;
        for (const QString& step : steps.split(' ')) {
            if (step.startsWith("max")) {
                queue.set_pictures_per_page(step.mid(3).toInt());
            } else if (step == "del") {
                queue.drop_last();
            } else {
                const QRgb c = colour_of(adds++);
                QString why;
                const int page = queue.add(plain_picture(c), &why);
                QVERIFY2(page > 0, qPrintable(why));
                written << QString::number(page);
                last_colour[page] = c;
                QCOMPARE(int(stored), page);
            }
        }
        QCOMPARE(written.join(' '), pages);
        QCOMPARE(int(stored), count);
        QCOMPARE(queue.ready_to_print(), ready);
        // Page files: 24-bit BMPs at the picture's size holding the last picture written there.
        for (auto it = last_colour.cbegin(); it != last_colour.cend(); ++it) {
            const QString file = dir.path() + QStringLiteral("/ztv_img%1.bmp").arg(it.key());
            QCOMPARE(zv_test::bmp_bits(file), 24);
            QCOMPARE(QImage(file).size(), QSize(64, 48));
            QCOMPARE(page_colour(file), it.value() & 0xFFFFFF);
        }
        QStringList expected_pages;
        for (int k = 1; k <= format; ++k)
            expected_pages << dir.path() + QStringLiteral("/ztv_img%1.bmp").arg(k);
        QCOMPARE(queue.pages_to_print(), expected_pages);
    }

    // An add whose file cannot be written changes nothing: not the count
    // (also when it stood at "Max Format", where lowering it would drop a
    // stored page), not the page it would have rewritten; and it leaves no
    // file behind.
    void failed_add_keeps_count_and_pages_data()
    {
        QTest::addColumn<int>("stored_before");
        QTest::addColumn<QString>("failure");
        QTest::newRow("full disc, count below max") << 1 << "full";
        QTest::newRow("full disc, count at max") << 2 << "full";
        QTest::newRow("folder gone, count at max") << 2 << "gone";
    }
    void failed_add_keeps_count_and_pages()
    {
        QFETCH(int, stored_before);
        QFETCH(QString, failure);
        QTemporaryDir root;
        const QString folder = root.path() + "/tmp/";
        QVERIFY(QDir().mkpath(folder));
        uint8_t stored = 0;
        int32_t format = 2;
        zv::PrintQueue queue(stored, format, folder);
        for (int i = 0; i < stored_before; ++i)
            QCOMPARE(queue.add(plain_picture(colour_of(i))), i + 1);
        const QStringList before = QDir(folder).entryList(QDir::Files);

        QString why;
        int page = -1;
        if (failure == "full") {
            const FileSizeLimit full(4096);
            page = queue.add(plain_picture(colour_of(9), 200, 200), &why);
        } else {
            QVERIFY(QDir(folder).removeRecursively());
            page = queue.add(plain_picture(colour_of(9)), &why);
        }
        QCOMPARE(page, 0);
        QVERIFY(!why.isEmpty());
        QCOMPARE(int(stored), stored_before);
        if (failure == "full") {
            QCOMPARE(QDir(folder).entryList(QDir::Files), before);
            for (int i = 0; i < stored_before; ++i)
                QCOMPARE(page_colour(queue.page_file(i + 1)), colour_of(i) & 0xFFFFFF);
        }
    }

    // ---- the main window's actions

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("cine playing") << "cine" << "Please Stop Cine Playing First";
        QTest::newRow("empty viewport") << "empty" << "There is no image to store for print";
    }
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        ViewerForm v;
        TForm1& f = v.f();
        if (situation == "cine") {
            v.put(0, zv_test::gray8(8, 8, {5}));
            f.cine_playing = true;
        }
        f.print_addExecute(f.print_add);
        QCOMPARE(v.messages, QStringList{message});
        QCOMPARE(int(stored_images_count), 0);
        QVERIFY(!QFile::exists(temp_folder + "ztv_img1.bmp"));
        f.cine_playing = false;
    }

    // A windowed 12-bit image is stored as a 24-bit BMP with the greys DCMTK
    // renders at the same window; brightness raised is in the pixels of the
    // next page, and the viewport's own pixels stay.
    void stores_what_the_viewport_shows()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.print_page_2Execute(f.print_page_2);
        const QString path = v.env->root() + "/ramp.dcm";
        zv::ImageControl* image = load_windowed_ramp(v, path);
        QVERIFY(image);
        const zv::BitmapPtr pixels = image->Bitmap();
        v.messages.clear();

        f.print_addExecute(f.print_add);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(f.p_index->text(), QStringLiteral("1"));
        const QString page1 = temp_folder + "ztv_img1.bmp";
        QCOMPARE(zv_test::bmp_bits(page1), 24);
        const QImage stored1(page1);
        QCOMPARE(stored1.size(), QSize(33, 21));
        const QVector<int> reference = zv_test::dcmtk_frame_greys(path, 0, 900, 1400);
        QVERIFY(!reference.isEmpty());
        const int difference = zv_test::largest_grey_difference(zv_test::greys_of(stored1), reference);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
        QVERIFY(!f.image_tmp->Bitmap());

        f.Apply_Brightness_Contrast(image, 300, 0, true);
        f.print_addExecute(f.print_add);
        QCOMPARE(f.p_index->text(), QStringLiteral("2"));
        const QVector<int> brighter = zv_test::greys_of(QImage(temp_folder + "ztv_img2.bmp"));
        QCOMPARE(brighter.size(), reference.size());
        int raised = 0;
        for (qsizetype i = 0; i < brighter.size(); ++i) {
            QVERIFY(brighter[i] >= reference[i] - 1);
            raised += brighter[i] > reference[i] + 20 ? 1 : 0;
        }
        QVERIFY2(raised > brighter.size() / 2, qPrintable(QString::number(raised)));
        QCOMPARE(image->Bitmap(), pixels);
        QCOMPARE(image->PaintIntensity(), 300);
    }

    // A deep grey picture with a window, brightness, contrast and gamma: the
    // adjustments work on the greys the window gives, so the page holds what
    // the viewport shows and exactly what "Save To File" writes for it.
    void stores_what_save_to_file_writes()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.show_orientation = false;
        f.print_page_1Execute(f.print_page_1);
        const QString path = v.env->root() + "/ramp.dcm";
        zv::ImageControl* image = load_windowed_ramp(v, path);
        QVERIFY(image);
        f.Apply_Brightness_Contrast(image, 300, 40, true);
        image->SetPaintGamma(150);
        v.messages.clear();

        f.print_addExecute(f.print_add);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        const QImage page = QImage(temp_folder + "ztv_img1.bmp").convertToFormat(QImage::Format_RGB888);
        QCOMPARE(page.size(), QSize(33, 21));

        const QString exported = v.env->root() + "/exported.bmp";
        zv::DialogSeam::set_save_picture_hook([&](const zv::DialogSeam::SavePictureRequest&, int& filter_index) {
            filter_index = zv::kBmpFilterIndex;
            return exported;
        });
        f.Save_file_ActExecute(f.Save_file_Act);
        zv::DialogSeam::set_save_picture_hook({});
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(page, QImage(exported).convertToFormat(QImage::Format_RGB888));

        const QVector<int> shown = zv_test::greys_of(image->display_image());
        const int difference = zv_test::largest_grey_difference(zv_test::greys_of(page), shown);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
    }

    // While a viewport shows a cine, its play control's current frame is
    // stored, windowed as the viewport shows it but without its brightness;
    // the viewport keeps showing the frame.
    void stores_the_current_cine_frame()
    {
        ViewerForm v;
        TForm1& f = v.f();
        const QString path = v.env->root() + "/cine.dcm";
        zv_test::GreyImageSpec spec;
        spec.rows = 16;
        spec.columns = 24;
        spec.frames = 12;
        spec.bits_stored = 12;
        spec.sample = [](int fr, int x, int y) { return 300 * fr + 40 * x + 9 * y; };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        zv::ImageControl* image = v.image(0);
        zv::PlayControl* cine = f.viewport_cine(0);
        QTRY_VERIFY(image->Bitmap() != nullptr);
        f.Pause_Cine();
        cine->SetCurrentFramePosition(5);
        QTRY_COMPARE(image->Bitmap() ? image->Bitmap()->sample(0, 0) : -1, 1500);
        QTRY_VERIFY(!f.cine_playing);
        f.apply_viewport_window(image, 3000, 2500, true, true);
        f.Apply_Brightness_Contrast(image, 400, 0, true);
        const zv::BitmapPtr shown = image->Bitmap();
        v.messages.clear();

        f.print_addExecute(f.print_add);

        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(int(stored_images_count), 1);
        const QString page = temp_folder + "ztv_img1.bmp";
        QCOMPARE(zv_test::bmp_bits(page), 24);
        const QVector<int> reference = zv_test::dcmtk_frame_greys(path, 5, 2500, 3000);
        QVERIFY(!reference.isEmpty());
        const int difference = zv_test::largest_grey_difference(zv_test::greys_of(QImage(page)), reference);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
        QCOMPARE(image->Bitmap(), shown);
    }

    // The form's add on a full disc at a full queue: "Error Storing Image",
    // the count and the pages as they were.
    void failed_add_in_the_form()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.print_page_2Execute(f.print_page_2);
        v.put(0, zv_test::rgb24(120, 90, colour_of(1)));
        f.print_addExecute(f.print_add);
        v.put(0, zv_test::rgb24(120, 90, colour_of(2)));
        f.print_addExecute(f.print_add);
        QCOMPARE(f.p_index->text(), QStringLiteral("2"));
        v.messages.clear();
        v.put(0, zv_test::rgb24(120, 90, colour_of(3)));
        {
            const FileSizeLimit full(4096);
            f.print_addExecute(f.print_add);
        }
        QCOMPARE(v.messages, QStringList{QStringLiteral("Error Storing Image")});
        QCOMPARE(int(stored_images_count), 2);
        QCOMPARE(f.p_index->text(), QStringLiteral("2"));
        QCOMPARE(page_colour(temp_folder + "ztv_img1.bmp"), colour_of(1) & 0xFFFFFF);
        QCOMPARE(page_colour(temp_folder + "ztv_img2.bmp"), colour_of(2) & 0xFFFFFF);
    }

    // Page layouts show their number and leave the count; deletes count
    // down to 0 and no further.
    void page_layout_and_delete_in_the_form()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.print_page_4Execute(f.print_page_4);
        QCOMPARE(f.p_format->text(), QStringLiteral("4"));
        v.put(0, zv_test::rgb24(10, 10, colour_of(1)));
        for (int i = 0; i < 4; ++i)
            f.print_addExecute(f.print_add);
        QCOMPARE(f.p_index->text(), QStringLiteral("4"));
        f.print_page_2Execute(f.print_page_2);
        QCOMPARE(max_format, 2);
        QCOMPARE(f.p_format->text(), QStringLiteral("2"));
        QCOMPARE(int(stored_images_count), 4);
        QCOMPARE(f.p_index->text(), QStringLiteral("4"));
        f.print_page_6Execute(f.print_page_6);
        QCOMPARE(f.p_format->text(), QStringLiteral("6"));
        QCOMPARE(int(stored_images_count), 4);
        for (int expected : {3, 2, 1, 0, 0}) {
            f.print_deleteExecute(f.print_delete);
            QCOMPARE(f.p_index->text(), QString::number(expected));
        }
        QVERIFY(QFile::exists(temp_folder + "ztv_img2.bmp"));
        QVERIFY(v.messages.isEmpty());
    }

    // Pictures queued, then a sequence of page layouts chosen on the Print
    // page: every picture stays queued, its file untouched, and the counter
    // shows how many are queued against the pictures a page takes, also
    // while the layout takes fewer.
    void layout_changes_keep_every_queued_picture_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<QString>("counter");
        QTest::newRow("2 queued, layout 1, layout 2") << 2 << "1 2" << "2/2";
        QTest::newRow("4 queued, layout 1, layout 6") << 4 << "1 6" << "4/6";
        QTest::newRow("4 queued, layouts 2, 1, 4") << 4 << "2 1 4" << "4/4";
        QTest::newRow("3 queued, layout 1") << 3 << "1" << "3/1";
        QTest::newRow("6 queued, layouts 4, 2, 6") << 6 << "4 2 6" << "6/6";
    }
    void layout_changes_keep_every_queued_picture()
    {
        QFETCH(int, queued);
        QFETCH(QString, layouts);
        QFETCH(QString, counter);
        ViewerForm v;
        TForm1& f = v.f();
        f.print_page_6Execute(f.print_page_6);
        for (int i = 1; i <= queued; ++i) {
            v.put(0, zv_test::rgb24(12, 10, colour_of(i)));
            f.print_addExecute(f.print_add);
        }
        QCOMPARE(f.p_index->text(), QString::number(queued));
        // The layout buttons of the Print page, clicked as a user does.
        const QMap<QString, QToolButton*> buttons{{"1", f.AdvToolBarButton45},
                                                  {"2", f.AdvToolBarButton46},
                                                  {"4", f.AdvToolBarButton47},
                                                  {"6", f.AdvToolBarButton48}};
        for (const QString& n : layouts.split(' '))
            buttons[n]->click();

        QCOMPARE(f.p_index->text() + "/" + f.p_format->text(), counter);
        QCOMPARE(int(stored_images_count), queued);
        for (int i = 1; i <= queued; ++i)
            QCOMPARE(page_colour(temp_folder + QStringLiteral("ztv_img%1.bmp").arg(i)), colour_of(i) & 0xFFFFFF);
        // Printing waits only while fewer are queued than the page takes.
        QCOMPARE(zv::print_refusal(false, f.print_queue()).isEmpty(), queued >= max_format);
        QVERIFY(v.messages.isEmpty());
    }

    // The pressed page-layout button is the layout in force, however it was
    // chosen: a click on a button or the action run by itself. Steps:
    // "click N" presses the button of N, "run N" runs the action.
    void pressed_button_follows_the_layout_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("pressed");
        QTest::newRow("as created") << "" << 2;
        QTest::newRow("click 4") << "click4" << 4;
        QTest::newRow("click 6 then 1") << "click6 click1" << 1;
        QTest::newRow("click 2 again") << "click2" << 2;
        QTest::newRow("run 2") << "run2" << 2;
        QTest::newRow("click 2, run 4") << "click2 run4" << 4;
        QTest::newRow("run 6, click 6 again") << "run6 click6" << 6;
    }
    void pressed_button_follows_the_layout()
    {
        QFETCH(QString, steps);
        QFETCH(int, pressed);
        ViewerForm v;
        TForm1& f = v.f();
        const QMap<int, QToolButton*> buttons{{1, f.AdvToolBarButton45},
                                              {2, f.AdvToolBarButton46},
                                              {4, f.AdvToolBarButton47},
                                              {6, f.AdvToolBarButton48}};
        const QMap<int, zv::Action*> actions{
            {1, f.print_page_1}, {2, f.print_page_2}, {4, f.print_page_4}, {6, f.print_page_6}};
        // A fresh start takes the default layout, two pictures a page.
        QCOMPARE(max_format, 2);
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
            const int n = step.right(1).toInt();
            if (step.startsWith("click"))
                buttons[n]->click();
            else
                actions[n]->Execute();
        }
        QCOMPARE(max_format, pressed);
        QCOMPARE(f.p_format->text(), QString::number(pressed));
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
            QVERIFY2(it.value()->isChecked() == (it.key() == pressed),
                     qPrintable(QStringLiteral("button of %1 pressed: %2").arg(it.key()).arg(it.value()->isChecked())));
    }
};

QTEST_MAIN(TestPrintQueue)
#include "tst_print_queue.moc"
