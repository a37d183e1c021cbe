// Cine playback in the main window: the speed selector, the frame slider and
// labels, the four buttons on the active viewport's play control, the playing
// flag over several viewports, frames of hidden or emptied viewports, the
// frames keeping the viewport's view and window, "View as Cine", and a real
// multi-frame file playing.
#include "app/global.h"
#include "app/tform1.h"
#include "media/ticker.h"
#include "tests/clip_fixtures.h"
#include "tests/dicom_fixtures.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <dcmtk/dcmimgle/dcmimage.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
using zv_test::dcmtk_frame_greys;

using zv_test::greys_of;
using zv_test::largest_grey_difference;

using Viewer = zv_test::ViewerForm;

// A written cine of `frames` frames, 4 x 4, whose frame k holds the value
// first + k everywhere.
QString write_clip(const QString& path, int frames, int first, int bits = 12)
{
    zv_test::GreyImageSpec spec;
    spec.frames = frames;
    spec.bits_stored = bits;
    spec.sample = [first](int f, int, int) { return first + f; };
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// The value viewport n shows at its top-left pixel; -1 without a picture.
int shown_value(Viewer& v, int n)
{
    const zv::BitmapPtr b = v.image(n)->Bitmap();
    return b ? b->sample(0, 0) : -1;
}

// Lets the position events already on their way arrive.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Viewport n's play control paused on frame k, its frame shown.
bool pause_on(Viewer& v, int n, int k, int first)
{
    zv::PlayControl* cine = v.f().viewport_cine(n);
    cine->Pause();
    settle();
    cine->SetCurrentFramePosition(k);
    const bool shown = QTest::qWaitFor([&] { return shown_value(v, n) == first + k; }, 2000);
    settle();
    return shown;
}

// Loads a clip into viewport n and pauses it on frame 0.
bool load_paused(Viewer& v, int n, const QString& path, int first)
{
    v.load(n, path);
    if (!QTest::qWaitFor([&] { return v.image(n)->Bitmap() != nullptr; }, 3000))
        return false;
    return pause_on(v, n, 0, first);
}



// The seven controls that Enable_Cine_Controls switches.
QList<QWidget*> cine_controls(TForm1& f)
{
    return {f.play1, f.stop1, f.frwd1, f.bkwd1, f.VrTrackBar1, f.Edit1, f.UpDown1};
}

}  // namespace

class TestCine : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- speed

    void speed_selector_data()
    {
        QTest::addColumn<bool>("comma");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("text");
        const double speeds[] = {3.25, 5, 7.5, 10, 12.25, 15, 20, 25, 30};
        const int intervals[] = {308, 200, 133, 100, 82, 67, 50, 40, 33};
        const char* texts[] = {"3.25", "5.00", "7.50", "10.00", "12.25", "15.00", "20.00", "25.00", "30.00"};
        for (bool comma : {false, true})
            for (int p = 0; p < 9; ++p) {
                QString text = QString::fromLatin1(texts[p]);
                if (comma)
                    text.replace('.', ',');
                QTest::addRow("%s %d", comma ? "comma" : "point", p) << comma << p << speeds[p] << intervals[p] << text;
            }
    }
    // The up-down steps through the table: the interval that export reads,
    // the speed text in the user's decimal separator, and the active
    // viewport's play control paced against the file read last.
    void speed_selector()
    {
        QFETCH(bool, comma);
        QFETCH(int, position);
        QFETCH(double, fps);
        QFETCH(int, interval);
        QFETCH(QString, text);
        if (comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Viewer v;
        TForm1& f = v.f();
        const double rate_before = global_dicom_var.frame_rate;
        const auto restore = qScopeGuard([&] { global_dicom_var.frame_rate = rate_before; });
        global_dicom_var.frame_rate = 15.0;
        f.Activate_Viewport(1);
        f.Cine1->SetRate(1.0);
        // Through the up-down's own change signal, from another position.
        f.UpDown1->setValue(position == 4 ? 5 : 4);
        f.UpDown1->setValue(position);
        QCOMPARE(f.Timer1->interval(), interval);
        QCOMPARE(f.Edit1->text(), text);
        QVERIFY(!f.Timer1->isActive());
        QVERIFY(std::abs(f.Cine2->Rate() - fps / 15.0) < 1e-9);
        QCOMPARE(f.Cine1->Rate(), 1.0);  // only the active viewport's
    }

    void speeds_that_give_no_interval_change_nothing()
    {
        Viewer v;
        TForm1& f = v.f();
        f.Set_Cine_Speed(20.0);
        for (double fps : {0.0, -5.0}) {
            f.Set_Cine_Speed(fps);
            QCOMPARE(f.Timer1->interval(), 50);
            QCOMPARE(f.Edit1->text(), QStringLiteral("20.00"));
        }
    }

    // ---- slider, labels and buttons

    // Frames arriving move the slider and the label; a programmatic move of
    // the slider never seeks, the user's move does.
    void slider_and_labels_without_feedback()
    {
        Viewer v;
        TForm1& f = v.f();
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0), 0));
        QCOMPARE(f.Label15->text(), QStringLiteral("/30"));
        QCOMPARE(f.VrTrackBar1->maximum(), 30);
        QSignalSpy seeks(f.Cine1, &zv::PlayControl::trackingPositionChanged);
        for (int k : {12, 29, 0, 7}) {
            f.Cine1->SetCurrentFramePosition(k);
            QTRY_COMPARE(shown_value(v, 0), k);
            QCOMPARE(f.Label14->text(), QString::number(k + 1));
            QCOMPARE(f.VrTrackBar1->value(), k + 1);
        }
        QTest::qWait(100);
        QCOMPARE(seeks.count(), 4);  // no echo from the slider's moves
        QCOMPARE(f.Cine1->CurrentFramePosition(), 7);

        // Activating the viewport moves the slider too, without a seek.
        f.Activate_Viewport(0);
        QCOMPARE(f.VrTrackBar1->value(), 8);
        settle();
        QCOMPARE(seeks.count(), 4);

        // The user's move seeks: position p shows frame p - 1.
        f.VrTrackBar1->setValue(20);
        QCOMPARE(f.Cine1->CurrentFramePosition(), 19);
        QCOMPARE(f.Label14->text(), QStringLiteral("20"));
        QTRY_COMPARE(shown_value(v, 0), 19);
        // The left end asks for frame -1, which the play control takes as its first.
        f.VrTrackBar1->setValue(0);
        QCOMPARE(f.Cine1->CurrentFramePosition(), 0);
        QCOMPARE(f.Label14->text(), QStringLiteral("1"));
        QTRY_COMPARE(shown_value(v, 0), 0);
        QCOMPARE(f.VrTrackBar1->value(), 1);
    }

    void enable_cine_controls_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void enable_cine_controls()
    {
        QFETCH(bool, enabled);
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        for (QWidget* w : cine_controls(f))
            w->setEnabled(!enabled);
        f.Enable_Cine_Controls(enabled);
        for (QWidget* w : cine_controls(f))
            QVERIFY2(w->isEnabled() == enabled, qPrintable(w->objectName()));
    }

    // A load switches the controls on, for one frame too (the page of
    // several frames shows the cine panel, one frame hides it); a picture of
    // one page switches them off.
    void loads_switch_the_cine_controls()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0), 0));
        for (QWidget* w : cine_controls(f))
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(f.Cine_Panel->isVisibleTo(&f));
        v.load(0, write_clip(v.env->root() + "/one.dcm", 1, 0));
        for (QWidget* w : cine_controls(f))
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(!f.Cine_Panel->isVisibleTo(&f));
        const QString picture = v.env->root() + "/one.png";
        QImage grey(8, 8, QImage::Format_Grayscale8);
        grey.fill(90);
        QVERIFY(grey.save(picture));
        v.load_picture(0, picture);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        for (QWidget* w : cine_controls(f))
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    }

    // The four buttons work on the active viewport's play control alone; the
    // other viewport's clip stays where it was.
    void buttons_act_on_the_active_viewport_only()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Four_Images_ActExecute(nullptr);
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/a.dcm", 30, 0), 0));
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        QVERIFY(pause_on(v, 0, 5, 0));
        QVERIFY(pause_on(v, 1, 10, 100));
        f.Image2Click(v.image(1));
        QCOMPARE(f.image_forms.active_image, 1);

        f.frwd1->click();
        QCOMPARE(f.Cine2->CurrentFramePosition(), 11);
        QCOMPARE(f.Label14->text(), QStringLiteral("12"));
        QTRY_COMPARE(shown_value(v, 1), 111);
        f.bkwd1->click();
        f.bkwd1->click();
        QCOMPARE(f.Cine2->CurrentFramePosition(), 9);
        QCOMPARE(f.Label14->text(), QStringLiteral("10"));
        QTRY_COMPARE(shown_value(v, 1), 109);
        QCOMPARE(f.Cine1->CurrentFramePosition(), 5);
        QCOMPARE(shown_value(v, 0), 5);

        f.play1->click();
        QVERIFY(f.Cine2->IsRunning());
        QCOMPARE(f.Cine2->PlayCount, 0);
        QVERIFY(!f.Cine1->IsRunning());
        QTRY_VERIFY(shown_value(v, 1) != 109);
        f.stop1->click();
        QVERIFY(!f.Cine2->IsRunning());
        QCOMPARE(f.Label14->text(), QString::number(f.Cine2->CurrentFramePosition() + 1));
        settle();
        QCOMPARE(f.Cine1->CurrentFramePosition(), 5);
        QCOMPARE(shown_value(v, 0), 5);
    }

    // "Next Frame" at the last frame and "Previous Frame" at the first change nothing.
    void frame_steps_stop_at_the_ends()
    {
        Viewer v;
        TForm1& f = v.f();
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0), 0));
        QVERIFY(pause_on(v, 0, 29, 0));
        QCOMPARE(f.Label14->text(), QStringLiteral("30"));
        QSignalSpy seeks(f.Cine1, &zv::PlayControl::trackingPositionChanged);
        f.frwd1Click(f.frwd1);
        QCOMPARE(f.Cine1->CurrentFramePosition(), 29);
        QCOMPARE(f.Label14->text(), QStringLiteral("30"));
        QVERIFY(pause_on(v, 0, 0, 0));
        seeks.clear();
        f.bkwd1Click(f.bkwd1);
        QCOMPARE(f.Cine1->CurrentFramePosition(), 0);
        QCOMPARE(f.Label14->text(), QStringLiteral("1"));
        settle();
        QCOMPARE(seeks.count(), 0);
    }

    // A single picture in the active viewport, its play control still holding
    // the clip shown before: the panel plays nothing behind it.
    void panel_plays_nothing_behind_a_single_picture()
    {
        Viewer v;
        TForm1& f = v.f();
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0), 0));
        v.load(0, write_clip(v.env->root() + "/one.dcm", 1, 7));
        QCOMPARE(shown_value(v, 0), 7);
        f.Enable_Cine_Controls(true);
        f.play1Click(f.play1);
        f.frwd1Click(f.frwd1);
        QVERIFY(!f.Cine1->IsRunning());
        QVERIFY(!f.cine_playing);
        QTest::qWait(100);
        QCOMPARE(shown_value(v, 0), 7);
    }

    // ---- a loop in another viewport

    // A loop that goes on in one viewport while the other, active, shows a
    // still picture: the panel and the flag speak of the active viewport, so
    // saving and measuring the still picture go ahead; a click on the playing
    // viewport brings its panel back, and there it stops.
    void a_loop_in_another_viewport()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        QList<int> save_asked;
        zv::DialogSeam::set_save_picture_hook([&](const zv::DialogSeam::SavePictureRequest&, int& index) {
            save_asked << index;
            return QString();
        });
        f.Activate_Viewport(0);
        v.load(0, write_clip(v.env->root() + "/a.dcm", 30, 0));
        f.play1Click(f.play1);
        QVERIFY(f.Cine1->IsRunning());
        QVERIFY(f.cine_playing);

        f.Activate_Viewport(1);
        v.load(1, write_clip(v.env->root() + "/one.dcm", 1, 7));
        QVERIFY(f.Cine1->IsRunning());  // viewport 0 loops on
        QVERIFY(!f.Cine_Panel->isVisibleTo(&f));
        QVERIFY(!f.cine_playing);

        v.messages.clear();
        f.Save_file_ActExecute(f.Save_file_Act);
        QVERIFY2(!v.messages.contains(QStringLiteral("Please Stop Cine Playing First")), qPrintable(v.messages.join('|')));
        QCOMPARE(save_asked.size(), 1);

        zv::ImageControl* still = v.image(1);
        f.Show_Actual_Size(still, true, false);
        const QPoint a = still->view_transform().bitmap_to_client(QPoint(0, 0)) + QPoint(2, 2);
        f.Apply_Viewport_Operation(zv::tool::kDistance);
        zv_test::drag(still, Qt::LeftButton, a, {QPoint(20, 10), QPoint(20, 10)});
        QCOMPARE(f.drawing_objects[1].size(), 1);
        const TDrawing_Objects line = f.drawing_objects[1][0];
        QVERIFY2(QPoint(line.x1, line.y1) != QPoint(line.x2, line.y2), "a dot, not a line");

        // A click on the playing viewport: its panel, its flag, and Pause stops it.
        QTest::mouseClick(v.image(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(f.image_forms.active_image, 0);
        QVERIFY(f.Cine_Panel->isVisibleTo(&f));
        QVERIFY(f.cine_playing);
        v.messages.clear();
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages, QStringList{QStringLiteral("Please Stop Cine Playing First")});
        f.stop1Click(f.stop1);
        QVERIFY(!f.Cine1->IsRunning());
        QVERIFY(!f.cine_playing);
    }

    // Cine frames are drawn with the same smoothing before and after a click
    // in the viewport.
    void cine_smoothing_stays_after_a_click()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        v.load(0, write_clip(v.env->root() + "/one.dcm", 1, 7));
        v.load(0, write_clip(v.env->root() + "/a.dcm", 30, 0));
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
        const int before = v.image(0)->PaintScaling();
        QCOMPARE(before, int(zv::psNormal));
        QTest::mouseClick(v.image(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        settle();
        QCOMPARE(v.image(0)->PaintScaling(), before);
        f.Cine1->Pause();
    }

    // ---- the playing flag

    // The flag tells whether the active viewport loops: a loop in another
    // viewport leaves it clear, and activating that viewport sets it.
    void playing_flag_over_two_viewports()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Four_Images_ActExecute(nullptr);
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/a.dcm", 30, 0), 0));
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        QVERIFY(!f.cine_playing);
        f.play1Click(f.play1);  // viewport 0
        QVERIFY(f.cine_playing);
        f.Activate_Viewport(1);
        QVERIFY(!f.cine_playing);
        f.play1Click(f.play1);
        QVERIFY(f.cine_playing);
        f.stop1Click(f.stop1);  // viewport 1 pauses, viewport 0 still plays
        QVERIFY(!f.Cine2->IsRunning());
        QVERIFY(f.Cine1->IsRunning());
        QVERIFY(!f.cine_playing);
        settle();
        QVERIFY(!f.cine_playing);
        f.Activate_Viewport(0);
        QVERIFY(f.cine_playing);
        f.stop1Click(f.stop1);
        QVERIFY(!f.cine_playing);
    }

    // A loop the layout hides plays nowhere on screen, and the panel cannot
    // reach it: it does not hold exports back. Shown again, it counts again.
    void a_hidden_loop_is_not_playing()
    {
        Viewer v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        f.Activate_Viewport(1);
        f.play1Click(f.play1);
        QVERIFY(f.cine_playing);
        f.Activate_Viewport(0);
        f.View_One_Image_ActExecute(nullptr);
        QVERIFY(!v.image(1)->isVisibleTo(&f));
        QVERIFY(!f.cine_playing);
        f.View_Four_Images_ActExecute(nullptr);  // no strip: no page is loaded over it
        QVERIFY(f.Cine2->IsRunning());
        f.Activate_Viewport(1);
        QVERIFY(f.cine_playing);
        f.Cine2->Pause();
    }

    // A single-frame load into a looping viewport that is not the active one
    // ends its loop, and the flag with it.
    void a_single_frame_load_ends_that_viewports_loop()
    {
        Viewer v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        f.Activate_Viewport(1);
        f.play1Click(f.play1);
        f.Activate_Viewport(0);
        QVERIFY(f.Cine2->IsRunning());
        v.load(1, write_clip(v.env->root() + "/one.dcm", 1, 7));
        QVERIFY(!f.Cine2->IsRunning());
        f.Activate_Viewport(1);
        QVERIFY(!f.cine_playing);
    }

    // Invert pauses and resumes the loop of the viewport it inverts; a
    // viewport that only shows a paused clip is not set running by it.
    void invert_resumes_only_the_viewport_that_looped()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Four_Images_ActExecute(nullptr);  // all four selected
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/a.dcm", 30, 0), 0));
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        QVERIFY(pause_on(v, 0, 3, 0));
        f.Activate_Viewport(1);
        f.play1Click(f.play1);
        f.Activate_Viewport(0);
        QVERIFY(f.Cine2->IsRunning());
        f.Invert_ActExecute(nullptr);
        QVERIFY(!f.Cine1->IsRunning());
        QCOMPARE(f.Cine1->CurrentFramePosition(), 3);
        QVERIFY(f.Cine2->IsRunning());
        QCOMPARE(f.Cine2->PlayCount, 0);
        QVERIFY(!f.cine_playing);  // the active viewport stays paused
        f.Cine2->Pause();
    }

    // ---- frames that arrive

    // A frame on its way to a viewport that is emptied, or hidden, meanwhile
    // is dropped: the viewport's picture and the panel stay.
    void frames_of_emptied_or_hidden_viewports_are_dropped_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("emptied") << true;
        QTest::newRow("hidden") << false;
    }
    void frames_of_emptied_or_hidden_viewports_are_dropped()
    {
        QFETCH(bool, empty);
        Viewer v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        f.Activate_Viewport(1);
        const QString label = f.Label14->text();
        f.Activate_Viewport(0);
        const zv::BitmapPtr before = v.image(1)->Bitmap();
        f.Cine2->SetCurrentFramePosition(6);  // its event is queued now
        if (empty) {
            f.empty_viewport(1);
        } else {
            f.View_One_Image_ActExecute(nullptr);
            f.Cine2->PlayCount = 0;
            f.Cine2->Run();
        }
        f.Label14->setText(QStringLiteral("-"));
        QTest::qWait(150);
        if (empty)
            QVERIFY(v.image(1)->Bitmap() == nullptr);
        else
            QCOMPARE(v.image(1)->Bitmap(), before);
        QCOMPARE(f.Label14->text(), QStringLiteral("-"));
        QVERIFY(!label.isEmpty());
        f.Cine2->Pause();
    }

    // A second viewport's frames do not move the panel, which shows the
    // active viewport's frame.
    void the_panel_follows_the_active_viewport()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Four_Images_ActExecute(nullptr);
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/a.dcm", 10, 0), 0));
        QVERIFY(load_paused(v, 1, write_clip(v.env->root() + "/b.dcm", 30, 100), 100));
        QVERIFY(pause_on(v, 0, 4, 0));
        f.Activate_Viewport(0);
        QCOMPARE(f.Label14->text(), QStringLiteral("5"));
        QCOMPARE(f.Label15->text(), QStringLiteral("/10"));
        f.Cine2->PlayCount = 0;
        f.Cine2->Run();
        QTRY_VERIFY(shown_value(v, 1) > 110);  // frames beyond the first viewport's count
        QCOMPARE(f.Label14->text(), QStringLiteral("5"));
        QCOMPARE(f.VrTrackBar1->value(), 5);
        f.Cine2->Pause();
    }

    // Each frame replaces the picture but keeps the viewport's zoom, pan,
    // window (applied to the new frame), brightness, contrast and gamma.
    void frames_keep_the_view_and_the_display_values()
    {
        Viewer v;
        TForm1& f = v.f();
        const QString path = v.env->root() + "/ramp.dcm";
        zv_test::GreyImageSpec spec;
        spec.rows = spec.columns = 32;
        spec.frames = 12;
        spec.bits_stored = 12;
        spec.sample = [](int fr, int x, int y) { return 40 * fr + 50 * x + 3 * y; };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        QVERIFY(load_paused(v, 0, path, 0));
        zv::ImageControl* image = v.image(0);
        f.Set_Zoom(image, 300, true);
        f.Set_Pan_Offset(image, -13, -21);
        f.apply_viewport_window(image, 600, 700, true, true);
        QCOMPARE(f.image_forms.ww[0], 600);
        QCOMPARE(f.image_forms.wl[0], 700);
        for (int k : {5, 11}) {
            f.Cine1->SetCurrentFramePosition(k);
            QTRY_COMPARE(shown_value(v, 0), 40 * k);
            QCOMPARE(image->PaintZoomFactor(), 300);
            QCOMPARE(image->ViewLeft(), -13);
            QCOMPARE(image->ViewTop(), -21);
            const QVector<int> reference = dcmtk_frame_greys(path, k, 700, 600);
            QVERIFY(!reference.isEmpty());
            const int difference = largest_grey_difference(greys_of(image->display_image()), reference);
            QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
        }
        f.Apply_Brightness_Contrast(image, 30, -20, true);
        f.Apply_Gamma(image, 150);
        f.Cine1->SetCurrentFramePosition(2);
        QTRY_COMPARE(shown_value(v, 0), 80);
        QCOMPARE(image->PaintIntensity(), 30);
        QCOMPARE(image->PaintContrast(), -20);
        QCOMPARE(image->PaintGamma(), 150);
        QCOMPARE(image->PaintZoomFactor(), 300);
    }

    // ---- View as Cine

    void view_as_cine_is_enabled_with_the_browse_panel()
    {
        Viewer v;
        TForm1& f = v.f();
        QVERIFY(!f.SpeedButton12->isEnabled());  // the panel rests until an import ends
        v.as_after_an_import();
        QVERIFY(f.SpeedButton12->isEnabled());
        QVERIFY(f.View_as_Cine_Act->isEnabled());
    }

    // With an empty strip the toggle changes nothing.
    void view_as_cine_with_an_empty_strip_changes_nothing()
    {
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0), 0));
        f.play1Click(f.play1);
        QCOMPARE(f.ImageEnMView1->count(), 0);
        f.SpeedButton12->click();
        QVERIFY(!f.cine_view);
        QVERIFY(!f.SpeedButton12->isChecked());
        QVERIFY(!f.cine_auto_rate);
        QVERIFY(f.Cine1->IsRunning());
        QVERIFY(f.cine_playing);
        for (zv::Action* a : {f.Previous_Image_Act, f.Next_Image_Act, f.Previous_Page_Act, f.Next_Page_Act})
            QVERIFY(a->isEnabled());
        QVERIFY(f.ImageEnMView1->isEnabled());
        f.Pause_Cine();
    }

    void entering_and_leaving_cine_view_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("tool");
        QTest::newRow("12 bits: window/level") << 12 << int(zv::tool::kWindowLevel);
        QTest::newRow("8 bits: brightness/contrast") << 8 << int(zv::tool::kBrightnessContrast);
    }
    void entering_and_leaving_cine_view()
    {
        QFETCH(int, bits);
        QFETCH(int, tool);
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.ImageEnMView1->addItem(QStringLiteral("series"));
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0, bits), 0));
        QVERIFY(pause_on(v, 0, 9, 0));
        f.play1Click(f.play1);
        QVERIFY(f.cine_playing);

        f.SpeedButton12->click();  // on: the active clip stops at its first frame
        QVERIFY(f.cine_view);
        QVERIFY(f.SpeedButton12->isChecked());
        QVERIFY(f.cine_auto_rate);
        QVERIFY(!f.Cine1->IsRunning());
        QCOMPARE(f.Cine1->CurrentFramePosition(), 0);
        QVERIFY(!f.cine_playing);
        QTRY_COMPARE(shown_value(v, 0), 0);
        for (zv::Action* a : {f.Previous_Image_Act, f.Next_Image_Act, f.Previous_Page_Act, f.Next_Page_Act})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(!f.ImageEnMView1->isEnabled());

        f.tool_mode = zv::tool::kNone;
        f.SpeedButton12->click();  // off: browsing back, the drag tool of the picture's depth
        QVERIFY(!f.cine_view);
        QVERIFY(!f.SpeedButton12->isChecked());
        for (zv::Action* a : {f.Previous_Image_Act, f.Next_Image_Act, f.Previous_Page_Act, f.Next_Page_Act})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(f.ImageEnMView1->isEnabled());
        QCOMPARE(f.tool_mode, tool);
    }

    // Any of the four buttons leaves cine view, with image browsing and the
    // strip on again; the page actions and the toggle button stay as they are.
    void a_cine_button_leaves_cine_view_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("play") << "play1";
        QTest::newRow("pause") << "stop1";
        QTest::newRow("next") << "frwd1";
        QTest::newRow("previous") << "bkwd1";
    }
    void a_cine_button_leaves_cine_view()
    {
        QFETCH(QString, button);
        Viewer v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.ImageEnMView1->addItem(QStringLiteral("series"));
        QVERIFY(load_paused(v, 0, write_clip(v.env->root() + "/clip.dcm", 30, 0), 0));
        f.View_as_Cine_Act->Execute();
        QVERIFY(f.cine_view);
        auto* b = f.findChild<QToolButton*>(button);
        QVERIFY(b);
        b->click();
        QVERIFY(!f.cine_view);
        QVERIFY(f.Next_Image_Act->isEnabled());
        QVERIFY(f.Previous_Image_Act->isEnabled());
        QVERIFY(f.ImageEnMView1->isEnabled());
        QVERIFY(!f.Next_Page_Act->isEnabled());
        QVERIFY(!f.Previous_Page_Act->isEnabled());
        QVERIFY(f.SpeedButton12->isChecked());
        f.Pause_Cine();
    }

    // A click on a play control where its image control leaves it uncovered
    // activates its viewport.
    void clicks_on_play_controls_activate_their_viewport()
    {
        Viewer v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        const int targets[] = {1, 2, 3};
        zv::PlayControl* cines[] = {f.Cine2, f.Cine3, f.Cine4};
        for (int i = 0; i < 3; ++i) {
            f.Activate_Viewport(0);
            emit cines[i]->clicked();
            QCOMPARE(f.image_forms.active_image, targets[i]);
        }
    }

    // ---- a clip's own rate

    // A clip opens at its own frame rate, as a DICOM file's Frame Time sets
    // the speed: the speed text tells it and the play clock takes the clip's
    // own length to play it through, whatever speed was shown before. The
    // up-down keeps its position, as after any speed a file sets, and steps
    // on from there; a rate outside its table shows to two decimals and
    // plays as it is. Once cine view was entered, the first-cine speed of
    // the settings wins over the clip's rate, as it does over a Frame Time.
    void a_clip_opens_at_its_own_rate_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<QString>("rate");  // as the ffmpeg tool is given it
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("first_cine_speed");  // the setting; -1: cine view not entered
        QTest::addColumn<double>("fps");            // the speed it opens at
        const QStringList mjpeg{"-c:v", "mjpeg", "-q:v", "2"};
        QTest::newRow("10 fps AVI of 5 s") << "ten.avi" << mjpeg << "10" << 50 << -1 << 10.0;
        QTest::newRow("29.97 fps AVI, a rate outside the table")
            << "ntsc.avi" << mjpeg << "30000/1001" << 30 << -1 << 30000.0 / 1001.0;
        QTest::newRow("24 fps MPEG-1") << "film.mpg" << QStringList{"-c:v", "mpeg1video", "-q:v", "2"} << "24" << 24
                                       << -1 << 24.0;
        QTest::newRow("10 fps AVI after cine view, first-cine speed 15")
            << "ten.avi" << mjpeg << "10" << 50 << 5 << 15.0;
    }
    void a_clip_opens_at_its_own_rate()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, codec);
        QFETCH(QString, rate);
        QFETCH(int, frames);
        QFETCH(int, first_cine_speed);
        QFETCH(double, fps);
        Viewer v;
        TForm1& f = v.f();
        const uint8_t setting_was = first_cine_rate;
        const auto restore = qScopeGuard([setting_was] { first_cine_rate = setting_was; });
        const QString path = v.env->root() + "/" + file;
        QString log;
        QVERIFY2(zv_test::make_grey_clip(path, codec, frames, zv_test::kClipWidth, zv_test::kClipHeight, &log, rate),
                 qPrintable(log));
        if (first_cine_speed >= 0) {
            first_cine_rate = uint8_t(first_cine_speed);
            f.cine_auto_rate = true;
        }
        const int selector = f.UpDown1->value();
        v.load_picture(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QVERIFY(f.Cine1->IsRunning());
        QCOMPARE(f.Cine1->FrameCount(), frames);
        QCOMPARE(f.Edit1->text(), QLocale().toString(fps, 'f', 2));
        QCOMPARE(f.UpDown1->value(), selector);
        // The play clock's ticks: the clip's frames take their own time.
        const double seconds = frames * f.Cine1->ticker()->interval() / 1000.0;
        QVERIFY2(std::abs(seconds - frames / fps) < 1e-6,
                 qPrintable(QStringLiteral("plays through in %1 s, not %2 s").arg(seconds).arg(frames / fps)));
        // The selector steps from its own position: one down is its table's 20.
        f.UpDown1->setValue(6);
        QCOMPARE(f.Edit1->text(), QLocale().toString(20.0, 'f', 2));
        QVERIFY(std::abs(f.Cine1->ticker()->interval() - 50.0) < 1e-9);
        f.Cine1->Pause();
    }

    // ---- a real file

    // pydicom's 15-frame RT dose plays from the panel: frame after frame
    // reaches the viewport, each as DCMTK renders that frame at the
    // viewport's window, and the picture on screen changes.
    void a_real_multi_frame_file_plays()
    {
        const QString folder = zv_test::pydicom_test_files();
        if (folder.isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QString path = folder + "/rtdose.dcm";
        Viewer v;
        TForm1& f = v.f();
        v.load(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
        f.Cine1->Pause();
        settle();
        QCOMPARE(f.Label15->text(), QStringLiteral("/15"));

        struct Seen {
            int position;
            QString label;
            QVector<int> greys;
            QImage screen;
        };
        QList<Seen> seen;
        zv::ImageControl* image = v.image(0);
        // Connected after the main window's handler: sees each frame once it is in.
        const QMetaObject::Connection watch =
            connect(f.Cine1, &zv::PlayControl::trackingPositionChanged, this, [&] {
                if (seen.size() < 6)
                    seen << Seen{f.Cine1->CurrentFramePosition(), f.Label14->text(), greys_of(image->display_image()),
                                 image->grab().toImage()};
            });
        f.play1Click(f.play1);
        QVERIFY(f.cine_playing);
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 6, 5000);
        f.stop1Click(f.stop1);
        disconnect(watch);
        QVERIFY(!f.cine_playing);

        const int ww = f.image_forms.ww[0];
        const int wl = f.image_forms.wl[0];
        for (int i = 0; i < seen.size(); ++i) {
            const Seen& s = seen[i];
            QCOMPARE(s.label, QString::number(s.position + 1));
            const QVector<int> reference = dcmtk_frame_greys(path, s.position, wl, ww);
            QVERIFY2(!reference.isEmpty(), "DCMTK renders the frame");
            const int difference = largest_grey_difference(s.greys, reference);
            QVERIFY2(difference >= 0 && difference <= 1,
                     qPrintable(QStringLiteral("frame %1: grey differs by %2").arg(s.position).arg(difference)));
            if (i > 0) {
                QCOMPARE(s.position, (seen[i - 1].position + 1) % 15);
                QVERIFY2(s.screen != seen[i - 1].screen,
                         qPrintable(QStringLiteral("frames %1 and %2 look the same on screen")
                                        .arg(seen[i - 1].position)
                                        .arg(s.position)));
            }
        }
    }
};

QTEST_MAIN(TestCine)
#include "tst_cine.moc"
