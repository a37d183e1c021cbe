// Browsing: every step (image, page, series, study) on a catalogue of two
// studies with series of ten images, the enabling of the study and series
// actions, the step size and its menu, the wheel and the keys, the missing
// file message and the "Reset" button.
#include "catalogue/thumbnail_map.h"
#include "imaging/bitmap.h"
#include "tests/browse_fixture.h"
#include "viewer/browse_steps.h"
#include "viewer/viewport_layout.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>
#include <climits>

using zv_test::BrowseViewer;
using zv_test::FixtureCatalogue;

namespace {

// Renders the thumbnail map as "series,image" entries joined by "|", in map order. A map of the
// first image of three series gives "0,0|1,0|2,0", which is the form the steps table's map column
// is written in.
QString map_text(const zv::ThumbnailMap& map)
{
    QStringList entries;
    for (const _Thumbnail_Record& e : map)
        entries << QStringLiteral("%1,%2").arg(e.series_index).arg(e.image_index);
    return entries.join(u'|');
}

// Turns a token such as "!2,5" into (2, 5) by dropping every "!" and splitting on commas. A
// missing or non-numeric part becomes 0, so "-" would give (0, 0). Callers deal with "-" and "="
// before they call this.
std::pair<int, int> Position(const QString& token)
{
    // Copies the token first, because remove() changes the string it is called on and the token is
    // a const reference.
    const QStringList parts = QString(token).remove(u'!').split(u',');
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

// Empties viewport v through the form, so the same steps run as when the viewer itself empties a
// viewport.
void Empty(TForm1& f, int v)
{
    f.empty_viewport(v);
}

// Puts viewport v on image (s, i) of the current study: loads it and sets the
// indexes. A token starting with "!" sets the indexes alone (an index left
// over from another study).
void Place(TForm1& f, int v, const QString& token)
{
    // "=" keeps whatever the layout change or study step already loaded into the viewport, so a
    // row can start from the viewer's own page load.
    if (token == "=")
        return;
    // "-" empties the viewport and returns. A later Check with "-" then expects no bitmap and both
    // indexes at -1.
    if (token == "-") {
        Empty(f, v);
        return;
    }
    const auto [s, i] = Position(token);
    // Only plain tokens load a file. The record is looked up in the current patient and study; a
    // missing record fails the test before anything is loaded.
    if (!token.startsWith(u'!')) {
        const _Image_Record* image = zv::catalogue_image(patient_records, f.current_patient, f.current_study, s, i);
        QVERIFY(image);
        f.load_catalogue_file(f.viewport_image(v), f.viewport_cine(v), image->file_name);
    }
    // The indexes are written after the load, so the viewport ends with exactly these indexes
    // whatever the load set. For a "!" token the old picture stays, with indexes that point
    // elsewhere.
    f.image_forms.series_index[size_t(v)] = s;
    f.image_forms.image_index[size_t(v)] = i;
}

// Runs each comma-separated action name in order through the form's actions. "none" does nothing,
// and an unknown name fails with that name as the message. For example, "next_series,layout4"
// steps the series and then switches to four viewports, which loads a page.
void Run(TForm1& f, const QString& action)
{
    for (const QString& a : action.split(u',')) {
        if (a == "next_image")
            f.Next_Image_Act->Execute();
        else if (a == "previous_image")
            f.Previous_Image_Act->Execute();
        else if (a == "next_page")
            f.Next_Page_Act->Execute();
        else if (a == "previous_page")
            f.Previous_Page_Act->Execute();
        else if (a == "next_series")
            f.Next_Series_Act->Execute();
        else if (a == "previous_series")
            f.Previous_Series_Act->Execute();
        else if (a == "next_study")
            f.Next_Study_Act->Execute();
        else if (a == "previous_study")
            f.Previous_Study_Act->Execute();
        else if (a == "layout1")
            f.View_One_Image_Act->Execute();
        else if (a == "layout2")
            f.View_Two_Images_Horizontally_Act->Execute();
        else if (a == "layout4")
            f.View_Four_Images_Act->Execute();
        else
            QVERIFY2(a == "none", qPrintable(a));
    }
}

// "s,i": the viewport shows image (s, i) of the current study; "!s,i": it
// holds those indexes (whatever it shows); "-": it is empty.
void Check(TForm1& f, int v, const QString& token)
{
    // Prefix for the failure messages, such as "viewport 2: 2,0", so a failing row names the
    // viewport and the token it expected.
    const QByteArray where = QByteArray("viewport ") + QByteArray::number(v) + ": " + token.toLatin1();
    zv::ImageControl* image = f.viewport_image(v);
    // An empty viewport must have no bitmap and both indexes reset to -1.
    if (token == "-") {
        QVERIFY2(!image->Bitmap(), where.constData());
        QCOMPARE(f.image_forms.series_index[size_t(v)], -1);
        QCOMPARE(f.image_forms.image_index[size_t(v)], -1);
        return;
    }
    const auto [s, i] = Position(token);
    QVERIFY2(f.image_forms.series_index[size_t(v)] == s, where.constData());
    QVERIFY2(f.image_forms.image_index[size_t(v)] == i, where.constData());
    // A "!" token checks the indexes only, because the picture shown may belong to another study
    // or to no catalogue record.
    if (token.startsWith(u'!'))
        return;
    // For "s,i" the viewport's file must be the catalogue's file for that series and image in the
    // current study, and a bitmap must be loaded.
    const _Image_Record* expected = zv::catalogue_image(patient_records, f.current_patient, f.current_study, s, i);
    QVERIFY2(expected, where.constData());
    QVERIFY2(image->Bitmap(), where.constData());
    QCOMPARE(f.image_forms.file_name[size_t(v)], expected->file_name);
    // Series numbers are 1, 2, 3 and instance numbers 1..10 in the fixture.
    QCOMPARE(f.viewport_label(v)->text(), QStringLiteral("Se# %1, Img# %2").arg(s + 1).arg(i + 1));
}

// A written cine of 30 frames of the fixture's patient.
QString write_cine(const QString& folder)
{
    // The cine is written into the fixture folder under a fixed name, so each call in one test
    // overwrites the same file.
    const QString path = folder + "/cine30.dcm";
    zv_test::GreyImageSpec spec;
    spec.frames = 30;
    spec.bits_stored = 12;
    // Each frame's samples are 40 higher than the previous frame's, so every frame differs from
    // the others.
    spec.sample = [](int frame, int x, int y) { return 40 * frame + x + y; };
    spec.extra = [](DcmDataset& ds) {
        ds.putAndInsertString(DCM_PatientName, "DOE^JANE");
        ds.putAndInsertString(DCM_PatientID, "P1");
    };
    // Returns an empty string when writing fails, so the caller then loads an empty path.
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// A single image of another patient, in a folder of its own.
QString write_other_patient(const QString& folder)
{
    // Creates the subfolder first, since the writer needs the folder to exist.
    QDir().mkpath(folder + "/other");
    const QString path = folder + "/other/roe.dcm";
    zv_test::GreyImageSpec spec;
    spec.bits_stored = 12;
    spec.sample = [](int, int x, int y) { return 3000 - x - y; };
    spec.extra = [](DcmDataset& ds) {
        ds.putAndInsertString(DCM_PatientName, "ROE^RICHARD");
        ds.putAndInsertString(DCM_PatientID, "P2");
        // This image gets its own patient, study and series identifiers instead of those used for
        // the fixture's files.
        ds.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.77.99");
        ds.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.77.99.1");
    };
    // Empty on failure, as for the cine.
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// Shared data table for the two emptying tests: each way below is run as its own row.
void emptying_ways()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("import") << "import";
    QTest::newRow("page load") << "page load";
    QTest::newRow("disc removal") << "disc removal";
}

// Ways the viewer empties viewports: an import of another patient (one
// picture: viewports 1 to 3 are emptied), a page load with fewer strip
// pictures than viewports (viewport 3), a disc removal (all four).
void empty_by(TForm1& f, const QString& way, const QString& other_patient)
{
    // An unknown way fails the test. The disc removal is simulated by calling the form's removal
    // handler directly with a mount path, with the form itself as sender.
    if (way == "import")
        f.Load_Single_File(other_patient);
    else if (way == "page load")
        f.Load_Page(true);
    else if (way == "disc removal")
        f.CDEvents1AfterRemove(&f, QStringLiteral("/media/cdrom"));
    else
        QFAIL(qPrintable(way));
}

// Clicks strip picture n with the mouse, as the user does: the pointer comes
// over the picture, then the click.
void click_thumbnail(TForm1& f, int n)
{
    // Fails the test when the strip has no picture n.
    QListWidgetItem* item = f.ImageEnMView1->item(n);
    QVERIFY(item);
    // The picture is scrolled into view first, so its rectangle lies in the visible strip and a
    // click at its centre lands on it.
    f.ImageEnMView1->scrollToItem(item);
    const QPoint centre = f.ImageEnMView1->visualItemRect(item).center();
    QWidget* strip = f.ImageEnMView1->viewport();
    // A move is sent before the click because the form records the picture under the pointer on
    // movement. The check right after it proves the hover was seen before the click relies on it.
    QMouseEvent move(QEvent::MouseMove, centre, strip->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
    QCOMPARE(f.thumbnail_under_mouse, n);
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, centre);
}

}  // namespace

// Drives a full viewer form on a fixture of two studies and checks the pure step helpers alongside
// it.
class TestBrowse : public QObject {
    Q_OBJECT

private:
    // One viewer and fixture for the step table, rebuilt for every row.
    std::unique_ptr<BrowseViewer> viewer_;
    // Temporary folder holding the fixture files. It is replaced on each rebuild and removed in
    // cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    // Paths of the fixture's files by study, series and image, used to compare file names.
    FixtureCatalogue fixture_;

    // Destroys the old viewer before building a new one, so two forms never exist at once. It then
    // writes two studies with the given number of images per series into a fresh folder and fills
    // the study list. The old folder is deleted only when dir_ is replaced, after its viewer is
    // gone.
    TForm1& fresh_viewer(int images_per_series = 10)
    {
        viewer_.reset();
        viewer_ = std::make_unique<BrowseViewer>();
        dir_ = std::make_unique<QTemporaryDir>();
        fixture_ = zv_test::write_two_studies(dir_->path(), *viewer_->form, images_per_series);
        viewer_->form->Populate_Study_List();
        return *viewer_->form;
    }

private slots:
    // Runs after every test function. The viewer is destroyed before the folder, so no form
    // outlives the files it shows.
    void cleanup()
    {
        viewer_.reset();
        dir_.reset();
    }

    // Table for the pure step helper. The next row, from 3 by 5, gives 8 because 8 is below 10.
    // From 8, 13 is not below 10, so the step is refused instead of clamped to 9. An index of -1
    // (emptied) steps to 0. The INT_MAX and INT_MIN rows check that an overflowing sum never comes
    // back as a valid index.
    void image_step_target_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("target");  // -1: refused
        QTest::newRow("next by 1") << 0 << 1 << 1 << 10 << 1;
        QTest::newRow("previous by 1 at 0") << 0 << 1 << -1 << 10 << -1;
        QTest::newRow("by 5 from 3, previous") << 3 << 5 << -1 << 10 << -1;
        QTest::newRow("by 5 from 3, next") << 3 << 5 << 1 << 10 << 8;
        QTest::newRow("by 5 from 8, next: no clamping") << 8 << 5 << 1 << 10 << -1;
        QTest::newRow("to the last") << 8 << 1 << 1 << 10 << 9;
        QTest::newRow("past the last") << 9 << 1 << 1 << 10 << -1;
        QTest::newRow("by 15 in 16") << 0 << 15 << 1 << 16 << 15;
        QTest::newRow("empty series") << 0 << 1 << 1 << 0 << -1;
        QTest::newRow("from an emptied viewport") << -1 << 1 << 1 << 10 << 0;
        QTest::newRow("index near int32 end") << INT_MAX << 15 << 1 << 10 << -1;
        QTest::newRow("index near int32 start") << INT_MIN << 15 << -1 << 10 << -1;
    }

    void image_step_target()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(int, direction);
        QFETCH(int, count);
        QFETCH(int, target);
        // value_or(-1) turns a refused step into the -1 the table uses.
        QCOMPARE(zv::image_step_target(from, step, direction, count).value_or(-1), target);
    }

    // Table for the enabling of the study and series actions. Each state string holds four digits
    // in the column's order; "" means no result, for an out-of-range patient or study. A series
    // index of -1 gives the same states as a middle series. A series index past the study's end
    // enables both series steps.
    void browse_action_states_data()
    {
        // One patient with studies of 3 and 2 series.
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("study");
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("states");  // next study, previous study, next series, previous series; "" = no change
        QTest::newRow("first study, first series") << 0 << 0 << 0 << "1010";
        QTest::newRow("first study, middle series") << 0 << 0 << 1 << "1011";
        QTest::newRow("first study, last series") << 0 << 0 << 2 << "1001";
        QTest::newRow("last study, last series") << 0 << 1 << 1 << "0101";
        QTest::newRow("emptied viewport (-1)") << 0 << 0 << -1 << "1011";
        QTest::newRow("series of another study") << 0 << 1 << 2 << "0111";
        QTest::newRow("negative study") << 0 << -1 << 0 << "";
        QTest::newRow("study past end") << 0 << 2 << 0 << "";
        QTest::newRow("patient past end") << 1 << 0 << 0 << "";
    }

    void browse_action_states()
    {
        QFETCH(int, patient);
        QFETCH(int, study);
        QFETCH(int, series);
        QFETCH(QString, states);
        Array_Patient_Record records;
        // Builds one patient "P" whose study UID is the first character of each series UID. That
        // gives study "1" with three series and study "2" with two. Each UID also serves as the
        // record's file name.
        for (const char* uid : {"1.a", "1.b", "1.c", "2.a", "2.b"}) {
            dicom_var dv;
            dv.patient_id = "P";
            dv.study_instance_uid = QString::fromLatin1(uid).left(1);
            dv.series_instance_uid = uid;
            Add_To_Catalogue(records, dv, uid, QString());
        }
        const std::optional<zv::BrowseActionStates> got = zv::browse_actions_for(records, patient, study, series);
        QString text;
        // With no result the text stays empty, which matches the "" rows.
        if (got)
            for (bool on : {got->next_study, got->previous_study, got->next_series, got->previous_series})
                text += on ? u'1' : u'0';
        QCOMPARE(text, states);
        // An empty catalogue gives no result, even for indexes 0, 0, 0.
        QVERIFY(!zv::browse_actions_for(Array_Patient_Record{}, 0, 0, 0));
    }

    // Table of browsing steps on the form. Start and expected hold one token per shown viewport,
    // separated by ";". The start is placed after the layout and study changes, and the expected
    // tokens are checked against the layout in force after the action.
    void steps_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("study");   // 1: Next Study before the row starts
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("start");     // per shown viewport: "s,i", "!s,i", "-", "="
        QTest::addColumn<QString>("action");    // comma-separated
        QTest::addColumn<QString>("expected");  // per shown viewport of the final layout
        QTest::addColumn<QString>("map");
        QTest::addColumn<int>("current_study");
        QTest::addColumn<int>("pictures");      // strip pictures afterwards

        // Expected strip maps: the first image of each series, for study 0 (three series) and
        // study 1 (two series).
        const QString all3 = "0,0|1,0|2,0";
        const QString all2 = "0,0|1,0";
        // One viewport: image steps, their size and their ends.
        QTest::newRow("next image") << 1 << 0 << 0 << 1 << "0,0" << "next_image" << "0,1" << all3 << 0 << 3;
        // Stepping back from image 0 by 1 would reach -1, so the viewport keeps image 0.
        QTest::newRow("previous image at 0: nothing") << 1 << 0 << 0 << 1 << "0,0" << "previous_image" << "0,0" << all3
                                                      << 0 << 3;
        // 3 - 5 is below 0, so the step is refused and the viewport keeps image 3.
        QTest::newRow("step 5 from 3, previous: refused")
            << 1 << 0 << 0 << 5 << "0,3" << "previous_image" << "0,3" << all3 << 0 << 3;
        QTest::newRow("step 5 from 3, next") << 1 << 0 << 0 << 5 << "0,3" << "next_image" << "0,8" << all3 << 0 << 3;
        // 8 + 5 = 13 is past the last index 9, and the step is refused rather than stopping at 9.
        QTest::newRow("step 5 from 8, next: no clamping to 9")
            << 1 << 0 << 0 << 5 << "0,8" << "next_image" << "0,8" << all3 << 0 << 3;
        QTest::newRow("step 1 to the last") << 1 << 0 << 0 << 1 << "1,8" << "next_image" << "1,9" << all3 << 0 << 3;
        QTest::newRow("step 1 past the last") << 1 << 0 << 0 << 1 << "1,9" << "next_image" << "1,9" << all3 << 0 << 3;
        // 0 + 10 = 10 equals the image count of 10, so even the first image cannot step by 10.
        QTest::newRow("step 10 from 0: refused") << 1 << 0 << 0 << 10 << "0,0" << "next_image" << "0,0" << all3 << 0
                                                 << 3;
        QTest::newRow("step 15 from 9, previous: refused")
            << 1 << 0 << 0 << 15 << "2,9" << "previous_image" << "2,9" << all3 << 0 << 3;
        // 9 - 5 = 4 is in range, so the previous step is taken.
        QTest::newRow("step 5 from 9, previous") << 1 << 0 << 0 << 5 << "2,9" << "previous_image" << "2,4" << all3
                                                 << 0 << 3;
        // With one viewport a page step moves the single viewport by the step, as an image step
        // does.
        QTest::newRow("page step with one viewport = image step")
            << 1 << 0 << 0 << 1 << "1,4" << "next_page" << "1,5" << all3 << 0 << 3;
        QTest::newRow("image step on an empty viewport: nothing")
            << 1 << 0 << 0 << 1 << "-" << "next_image" << "-" << all3 << 0 << 3;
        // Series index 5 does not exist in a study of three series, so the step is refused and the
        // indexes stay.
        QTest::newRow("series index outside the study: refused")
            << 1 << 0 << 0 << 1 << "!5,2" << "next_image" << "!5,2" << all3 << 0 << 3;
        // Image index 42 lies past a series of ten, so even a step back to 41 is refused.
        QTest::newRow("image index past the series: refused")
            << 1 << 0 << 0 << 1 << "!0,42" << "previous_image" << "!0,42" << all3 << 0 << 3;

        // Series steps: the active viewport; the strip and its map kept.
        QTest::newRow("next series") << 1 << 0 << 0 << 1 << "1,4" << "next_series" << "2,0" << all3 << 0 << 3;
        QTest::newRow("previous series") << 1 << 0 << 0 << 1 << "1,4" << "previous_series" << "0,0" << all3 << 0
                                         << 3;
        QTest::newRow("next series at the last: refused")
            << 1 << 0 << 0 << 1 << "2,3" << "next_series" << "2,3" << all3 << 0 << 3;
        QTest::newRow("previous series at the first: refused")
            << 1 << 0 << 0 << 1 << "0,3" << "previous_series" << "0,3" << all3 << 0 << 3;
        QTest::newRow("previous series from an empty viewport: refused")
            << 1 << 0 << 0 << 1 << "-" << "previous_series" << "-" << all3 << 0 << 3;
        // From an emptied viewport (series -1) the next series is series 0.
        QTest::newRow("next series from an empty viewport: series 0")
            << 1 << 0 << 0 << 1 << "-" << "next_series" << "0,0" << all3 << 0 << 3;
        // Study 1 has two series, so series index 2 is left over from study 0. The next step is
        // refused, while the previous step (next row) goes to series 1.
        QTest::newRow("next series from another study's index: refused")
            << 1 << 1 << 0 << 1 << "!2,5" << "next_series" << "!2,5" << all2 << 1 << 2;
        QTest::newRow("previous series from another study's index")
            << 1 << 1 << 0 << 1 << "!2,5" << "previous_series" << "1,0" << all2 << 1 << 2;
        // The layout change loads a page from the strip map after the series step, giving one
        // picture per viewport and an empty fourth viewport for three series.
        QTest::newRow("page load after a series step: a picture a viewport")
            << 1 << 0 << 0 << 1 << "0,0" << "next_series,layout4" << "0,0;1,0;2,0;-" << all3 << 0 << 3;
        // A study step after a series step rebuilds the map for the new study's two series.
        QTest::newRow("study step after a series step rebuilds the map")
            << 1 << 0 << 0 << 1 << "0,0" << "next_series,next_study" << "0,0" << all2 << 1 << 2;

        // Two and four viewports: page loads and page steps.
        QTest::newRow("two viewports, page load") << 2 << 0 << 0 << 1 << "=;=" << "none" << "0,0;1,0" << all3 << 0
                                                  << 3;
        QTest::newRow("two viewports, next page") << 2 << 0 << 0 << 1 << "=;=" << "next_page" << "0,1;1,1" << all3
                                                  << 0 << 3;
        QTest::newRow("four viewports, three pictures: the fourth empty")
            << 4 << 0 << 0 << 1 << "=;=;=;=" << "none" << "0,0;1,0;2,0;-" << all3 << 0 << 3;
        // The next-page step stops at the first empty viewport: the viewports before it advance,
        // and the viewport after it keeps 2,5.
        QTest::newRow("next page stops at an empty viewport")
            << 4 << 0 << 0 << 1 << "0,0;1,0;-;2,5" << "next_page" << "0,1;1,1;-;2,5" << all3 << 0 << 3;
        // A viewport already at image 9 is passed over and keeps its image, while the others
        // advance by one.
        QTest::newRow("next page passes over a viewport at its end")
            << 4 << 0 << 0 << 1 << "0,9;1,0;2,0;0,4" << "next_page" << "0,9;1,1;2,1;0,5" << all3 << 0 << 3;
        // Each viewport steps back by 5 where it can: 4 is refused because it would reach -1, 5
        // goes to 0, 9 goes to 4 and 7 goes to 2.
        QTest::newRow("previous page by 5")
            << 4 << 0 << 0 << 5 << "0,4;1,5;2,9;0,7" << "previous_page" << "0,4;1,0;2,4;0,2" << all3 << 0 << 3;
        QTest::newRow("next image acts on the active viewport only")
            << 4 << 0 << 2 << 1 << "=;=;=;=" << "next_image" << "0,0;1,0;2,1;-" << all3 << 0 << 3;
        // Only active viewport 1 moves, from series 1 to series 2; viewport 2 already showed
        // series 2.
        QTest::newRow("next series on the active viewport only")
            << 4 << 0 << 1 << 1 << "=;=;=;=" << "next_series" << "0,0;2,0;2,0;-" << all3 << 0 << 3;

        // Study steps: the strip, the map and the page of the new study.
        QTest::newRow("next study") << 4 << 0 << 0 << 1 << "=;=;=;=" << "next_study" << "0,0;1,0;-;-" << all2 << 1
                                    << 2;
        QTest::newRow("previous study at the first: refused")
            << 4 << 0 << 0 << 1 << "0,3;=;=;=" << "previous_study" << "0,3;1,0;2,0;-" << all3 << 0 << 3;
        // The row starts on study 1, the last one. The next step is refused, and viewport 0 keeps
        // the 0,3 that was placed in it.
        QTest::newRow("next study at the last: refused")
            << 4 << 1 << 0 << 1 << "0,3;=;=;=" << "next_study" << "0,3;1,0;-;-" << all2 << 1 << 2;
        QTest::newRow("previous study") << 4 << 1 << 0 << 1 << "=;=;=;=" << "previous_study" << "0,0;1,0;2,0;-"
                                        << all3 << 0 << 3;
    }

    // Order matters: layout, then the optional study step, then the active viewport and step size.
    // The start tokens come last, so the page loads of the layout and study changes do not
    // overwrite them.
    void steps()
    {
        QFETCH(int, layout);
        QFETCH(int, study);
        QFETCH(int, active);
        QFETCH(int, step);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QFETCH(QString, map);
        QFETCH(int, current_study);
        QFETCH(int, pictures);
        TForm1& f = fresh_viewer();
        if (layout == 2)
            f.View_Two_Images_Horizontally_Act->Execute();
        else if (layout == 4)
            f.View_Four_Images_Act->Execute();
        if (study == 1)
            f.Next_Study_Act->Execute();
        QCOMPARE(f.current_study, study);
        f.Activate_Viewport(active);
        f.browse_step = step;
        const QStringList starts = start.split(u';');
        // The start string must have exactly one token per viewport the layout shows.
        const std::vector<int> shown = shown_viewports(f.image_forms.images_count, f.image_forms.active_image);
        QCOMPARE(qsizetype(shown.size()), starts.size());
        for (size_t k = 0; k < shown.size(); ++k)
            Place(f, shown[k], starts[qsizetype(k)]);
        // Messages raised while building the start are dropped, so only the action's own messages
        // are checked.
        viewer_->messages.clear();

        Run(f, action);

        const QStringList expects = expected.split(u';');
        const std::vector<int> now_shown = shown_viewports(f.image_forms.images_count, f.image_forms.active_image);
        QCOMPARE(qsizetype(now_shown.size()), expects.size());
        for (size_t k = 0; k < now_shown.size(); ++k)
            Check(f, now_shown[k], expects[qsizetype(k)]);
        QCOMPARE(map_text(f.thumbnails_map), map);
        QCOMPARE(f.current_study, current_study);
        QCOMPARE(f.ImageEnMView1->count(), pictures);
        // A step must raise no message box and must leave no override cursor set.
        QVERIFY2(viewer_->messages.isEmpty(), qPrintable(viewer_->message_texts().join('|')));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void study_and_series_actions_follow_the_steps()
    {
        // One image per series, so only series and study steps change anything here.
        TForm1& f = fresh_viewer(1);
        QVERIFY(!f.Previous_Study_Act->isEnabled());
        QVERIFY(f.Next_Study_Act->isEnabled());
        f.Next_Study_Act->Execute();
        QVERIFY(f.Previous_Study_Act->isEnabled());
        QVERIFY(!f.Next_Study_Act->isEnabled());
        // After the study step the strip holds the second study's two pictures.
        QCOMPARE(f.ImageEnMView1->count(), 2);
        // Series actions follow the active viewport's series after each series step.
        QVERIFY(!f.Previous_Series_Act->isEnabled());
        QVERIFY(f.Next_Series_Act->isEnabled());
        f.Next_Series_Act->Execute();
        QVERIFY(f.Previous_Series_Act->isEnabled());
        QVERIFY(!f.Next_Series_Act->isEnabled());
        f.Previous_Series_Act->Execute();
        QVERIFY(!f.Previous_Series_Act->isEnabled());
        QVERIFY(f.Next_Series_Act->isEnabled());
        // A strip click does not refresh them.
        f.thumbnail_under_mouse = 1;
        f.thumbnails_map = zv::ThumbnailMap{{0, 0}, {1, 0}};
        f.ImageEnMView1Click(f.ImageEnMView1);
        QCOMPARE(f.image_forms.series_index[0], 1);
        // The click moved viewport 0 to series 1, the last series, yet Next Series stays enabled,
        // as it was before the click.
        QVERIFY(f.Next_Series_Act->isEnabled());
    }

    // No fixture is written, so the study list is filled from an empty catalogue.
    void empty_catalogue_steps_do_nothing()
    {
        BrowseViewer v;
        TForm1& f = *v.form;
        f.View_Four_Images_Act->Execute();
        f.Populate_Study_List();
        for (zv::Action* a : {f.Next_Image_Act, f.Previous_Image_Act, f.Next_Page_Act, f.Previous_Page_Act,
                              f.Next_Series_Act, f.Previous_Series_Act, f.Next_Study_Act, f.Previous_Study_Act})
            a->Execute();
        // "Reset" on empty viewports must also do nothing.
        f.AdvToolBarButton38Click(f.AdvToolBarButton38);
        QCOMPARE(f.current_study, 0);
        QVERIFY(f.thumbnails_map.isEmpty());
        for (int n = 0; n < 4; ++n)
            QVERIFY(!f.viewport_image(n)->Bitmap());
        // No step or reset on an empty catalogue may raise a message or leave a busy cursor.
        QVERIFY(v.messages.isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void skip_actions_set_the_step_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("step");
        QTest::newRow("1") << "Skip_1_image_act" << 1;
        QTest::newRow("5") << "Skip_5_image_act" << 5;
        QTest::newRow("10") << "Skip_10_image_act" << 10;
        QTest::newRow("15") << "Skip_15_image_act" << 15;
    }

    void skip_actions_set_the_step()
    {
        QFETCH(QString, action);
        QFETCH(int, step);
        TForm1& f = fresh_viewer();
        // The action is found by object name, so a renamed action fails here and not later.
        auto* a = f.findChild<zv::Action*>(action);
        QVERIFY(a);
        // The step is set to 7, a value no skip action sets, so the check below proves the trigger
        // changed it.
        f.browse_step = 7;
        a->trigger();  // as the menu item does
        QCOMPARE(f.browse_step, step);
        QCOMPARE(a->Caption(), QStringLiteral("Skip %1 image(s)").arg(step));
        QVERIFY(f.AdvPopupMenu1->actions().contains(a));
        // The step applies to the next image step.
        const int before = f.image_forms.image_index[0];
        f.Next_Image_Act->Execute();
        // After fresh_viewer, viewport 0 holds a series of ten images. A step that reaches 10 or
        // more is refused and leaves the index. For example, with step 10 from image 0 the index
        // stays 0.
        QCOMPARE(f.image_forms.image_index[0], before + step < 10 ? before + step : before);
        // A sender that is no action leaves the step alone.
        f.Skip_1_image_actExecute(&f);
        QCOMPARE(f.browse_step, step);
    }

    void skip_picture_opens_the_menu()
    {
        TForm1& f = fresh_viewer(1);
        // The menu holds the four skip actions.
        QCOMPARE(f.AdvPopupMenu1->actions().size(), 4);
        QCOMPARE(f.Image5->toolTip(), QStringLiteral("Skip Images While Browsing"));
        QVERIFY(!f.AdvPopupMenu1->isVisible());
        QTest::mouseClick(f.Image5, Qt::LeftButton);
        // Polled, because the menu becomes visible only after the click is processed. It is hidden
        // again so it does not outlive the test.
        QTRY_VERIFY(f.AdvPopupMenu1->isVisible());
        f.AdvPopupMenu1->hide();
    }

    // Table from image 4: a positive delta steps back, a negative one steps forward. Any number of
    // notches makes one step. A turn smaller than 120 in size, or none, does nothing and is not
    // handled. INT_MIN, whose negation does not fit an int, still makes one forward step.
    void wheel_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("image");  // from image 4
        QTest::addColumn<bool>("handled");
        QTest::newRow("one notch away: previous") << 120 << 3 << true;
        QTest::newRow("two notches: one step") << 240 << 3 << true;
        QTest::newRow("one notch toward: next") << -120 << 5 << true;
        QTest::newRow("five notches toward: one step") << -600 << 5 << true;
        QTest::newRow("fine wheel 60: nothing") << 60 << 4 << false;
        QTest::newRow("fine wheel -119: nothing") << -119 << 4 << false;
        QTest::newRow("no turn") << 0 << 4 << false;
        QTest::newRow("largest turn") << INT_MIN << 5 << true;
    }

    void wheel()
    {
        QFETCH(int, delta);
        QFETCH(int, image);
        QFETCH(bool, handled);
        TForm1& f = fresh_viewer();
        f.View_Four_Images_Act->Execute();
        Place(f, 0, "0,4");
        Place(f, 2, "2,4");
        bool was_handled = false;
        // The event reached viewport 2; the step acts on the active viewport 0.
        f.Image1MouseWheel(f.Image3, {}, delta, QPoint(5, 5), was_handled);
        QCOMPARE(was_handled, handled);
        QCOMPARE(f.image_forms.image_index[0], image);
        // Viewport 2, which received the event, keeps image 4.
        QCOMPARE(f.image_forms.image_index[2], 4);
        // The form's own wheel handler leaves the event alone.
        bool form_handled = false;
        // The form-level handler is called with the same delta, and neither handles it nor moves
        // the image a second time.
        f.FormMouseWheel(&f, {}, delta, QPoint(), form_handled);
        QVERIFY(!form_handled);
        QCOMPARE(f.image_forms.image_index[0], image);
    }

    void wheel_event_reaches_the_handler()
    {
        TForm1& f = fresh_viewer();
        Place(f, 0, "1,4");
        const QPointF at(10, 10);
        // A real wheel event with 120 vertical units, a turn away from the user, which steps back
        // from image 4.
        QWheelEvent away(at, f.Image1->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.Image1, &away);
        // The index changes as soon as the event is delivered.
        QCOMPARE(f.image_forms.image_index[0], 3);
        // The picture catches up once the events waiting have been delivered.
        QTRY_COMPARE(f.image_forms.file_name[0], fixture_.file(0, 1, 3));
    }

    // Table from image 4: Up steps back and Down steps forward, whatever the modifiers. The other
    // keys listed make no step.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("image");  // from image 4
        QTest::newRow("Up: previous") << int(Qt::Key_Up) << int(Qt::NoModifier) << 3;
        QTest::newRow("Down: next") << int(Qt::Key_Down) << int(Qt::NoModifier) << 5;
        QTest::newRow("Shift+Down: modifiers ignored") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 5;
        QTest::newRow("Ctrl+Up: modifiers ignored") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 3;
        QTest::newRow("Delete: no step") << int(Qt::Key_Delete) << int(Qt::NoModifier) << 4;
        QTest::newRow("Left: nothing") << int(Qt::Key_Left) << int(Qt::NoModifier) << 4;
        QTest::newRow("PageDown: nothing") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 4;
        QTest::newRow("'&' (38 as a character): nothing") << int(Qt::Key_Ampersand) << int(Qt::NoModifier) << 4;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, image);
        TForm1& f = fresh_viewer();
        f.View_Two_Images_Horizontally_Act->Execute();
        Place(f, 0, "0,4");
        Place(f, 1, "1,4");
        // The key reaches viewport 1; the step acts on the active viewport 0.
        QTest::keyClick(f.Image2, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.image_forms.image_index[0], image);
        QCOMPARE(f.image_forms.image_index[1], 4);
        // No key, the unhandled ones included, may raise a message.
        QVERIFY(viewer_->messages.isEmpty());
    }

    void missing_file_during_a_step()
    {
        TForm1& f = fresh_viewer();
        // The second image of series 0 in study 0 is deleted from disk, while the catalogue still
        // lists it.
        const QString missing = fixture_.file(0, 0, 1);
        QVERIFY(QFile::remove(missing));
        viewer_->messages.clear();
        f.Next_Image_Act->Execute();
        // Exactly one critical message box names the missing path.
        QCOMPARE(viewer_->messages.size(), 1);
        QCOMPARE(viewer_->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(viewer_->messages[0].text, "Error Dicom File [" + missing + "] does not Exist");
        // The step still counts; the viewport keeps what it showed.
        QCOMPARE(f.image_forms.image_index[0], 1);
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, 0));
        // The next step goes on from index 1 to image 2, which exists, and raises no new message.
        f.Next_Image_Act->Execute();
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 0, 2));
        QCOMPARE(viewer_->messages.size(), 1);
    }

    void reset_reloads_the_shown_viewports()
    {
        TForm1& f = fresh_viewer();
        f.View_Four_Images_Act->Execute();
        // Viewport 3 is moved to image 6, so the reset must keep indexes that differ from the page
        // load.
        Place(f, 3, "0,6");
        // Sample (0,0) of each viewport as loaded, to compare against after the reset.
        std::array<int, 4> first{};
        for (int n = 0; n < 4; ++n)
            first[size_t(n)] = f.viewport_image(n)->Bitmap()->sample(0, 0);
        // Mirrored pictures: the fixture's samples grow along both axes.
        QCOMPARE(f.Image1->Reverse(), 1);
        QCOMPARE(f.Image2->Flip(), 1);
        QVERIFY(f.Image1->Bitmap()->sample(0, 0) != first[0]);
        QVERIFY(f.Image2->Bitmap()->sample(0, 0) != first[1]);
        QCOMPARE(f.Image3->Flip(), 1);
        // Viewport 2's flipped sample is kept, because its file is deleted next and the reset
        // cannot reload it.
        const int flipped = f.Image3->Bitmap()->sample(0, 0);
        QVERIFY(flipped != first[2]);
        QVERIFY(QFile::remove(f.image_forms.file_name[2]));  // passed over silently
        // Opposite auto-repaint settings on two viewports, to show that the reset keeps each one.
        f.Image1->SetAutoRepaint(false);
        f.Image2->SetAutoRepaint(true);
        viewer_->messages.clear();

        // "Reset" reloads viewports 0, 1 and 3 from their files, undoing the mirroring, and passes
        // viewport 2 over without a message.
        f.AdvToolBarButton38Click(f.AdvToolBarButton38);

        QCOMPARE(f.Image1->Bitmap()->sample(0, 0), first[0]);
        QCOMPARE(f.Image2->Bitmap()->sample(0, 0), first[1]);
        QCOMPARE(f.Image3->Bitmap()->sample(0, 0), flipped);
        QCOMPARE(f.Image4->Bitmap()->sample(0, 0), first[3]);
        QVERIFY(!f.Image1->AutoRepaint());
        QVERIFY(f.Image2->AutoRepaint());
        // Viewport 3 keeps the series and image placed in it before the reset.
        QCOMPARE(f.image_forms.series_index[3], 0);
        QCOMPARE(f.image_forms.image_index[3], 6);
        QVERIFY(viewer_->messages.isEmpty());
    }

    // A viewport emptied while its cine plays stays empty: no frame of the
    // earlier file comes back, and a later window change finds nothing to change.
    void emptied_viewport_stops_its_cine_data() { emptying_ways(); }
    // The cine is loaded straight into viewport 3. The first frame appears asynchronously, hence
    // the polling, and the cine is checked to be playing before the viewport is emptied.
    void emptied_viewport_stops_its_cine()
    {
        QFETCH(QString, way);
        TForm1& f = fresh_viewer();
        f.View_Four_Images_Act->Execute();
        const QString other = write_other_patient(dir_->path());
        f.Load_Dicom_Into_Viewport(f.Image4, f.Cine4, write_cine(dir_->path()));
        QTRY_VERIFY(f.Image4->Bitmap() != nullptr);
        QVERIFY(f.Cine4->IsRunning());

        empty_by(f, way, other);
        // Well past the play interval (40 ms at 25 frames a second).
        QTest::qWait(400);

        // After the wait no frame may have been drawn into the emptied viewport, the cine must
        // have no source and must have stopped, and the label must be hidden.
        QVERIFY2(!f.Image4->Bitmap(), "a frame of the earlier file came back");
        QVERIFY(f.image_forms.file_name[3].isEmpty());
        QVERIFY(f.Cine4->SourceFile().isEmpty());
        QVERIFY(!f.Cine4->IsRunning());
        QVERIFY(!f.image_Label4->isVisibleTo(&f));
        // Window settings are saved before a window change is applied to the empty viewport, to
        // show that nothing is changed.
        const int ww = f.image_forms.ww[3];
        const int wl = f.image_forms.wl[3];
        const QString text = f.image_forms.ww_wl_text[3];
        f.Apply_Window_Level(f.Image4, 300, 1500, 0.0, 1.0, true, true);
        QVERIFY(!f.Image4->Bitmap());
        QCOMPARE(f.image_forms.ww[3], ww);
        QCOMPARE(f.image_forms.wl[3], wl);
        QCOMPARE(f.image_forms.ww_wl_text[3], text);
    }

    // "Reset" reloads only what the viewports show: an emptied viewport has
    // no file name and stays empty, so no picture of an earlier patient
    // comes back.
    void reset_leaves_emptied_viewports_empty_data() { emptying_ways(); }
    void reset_leaves_emptied_viewports_empty()
    {
        QFETCH(QString, way);
        TForm1& f = fresh_viewer();
        f.View_Four_Images_Act->Execute();
        // Viewport 3 is given a picture first, so the check below proves that every way empties
        // it.
        Place(f, 3, "1,4");
        QStringList earlier;
        // Every fixture file path, to check that none of them returns after an import or a
        // removal.
        for (const auto& study : fixture_.studies)
            for (const auto& series : study.series)
                earlier << series.files;
        const QString other = write_other_patient(dir_->path());
        // Which viewports still show a picture after the emptying; the reset must keep exactly the
        // same ones.
        std::array<bool, 4> kept{};
        empty_by(f, way, other);
        for (int v = 0; v < 4; ++v)
            kept[size_t(v)] = f.viewport_image(v)->Bitmap() != nullptr;
        QVERIFY(!kept[3]);
        viewer_->messages.clear();

        // "Reset" runs with the emptied viewports in place.
        f.AdvToolBarButton38Click(f.AdvToolBarButton38);

        for (int v = 0; v < 4; ++v) {
            const QByteArray where = "viewport " + QByteArray::number(v);
            // A viewport shows a picture after the reset only if it showed one before. An empty
            // viewport also keeps an empty file name.
            QVERIFY2((f.viewport_image(v)->Bitmap() != nullptr) == kept[size_t(v)], where.constData());
            if (!kept[size_t(v)])
                QVERIFY2(f.image_forms.file_name[size_t(v)].isEmpty(), where.constData());
        }
        // After an import or a removal nothing of the earlier patient is shown.
        if (way != "page load") {
            for (int v = 0; v < 4; ++v)
                QVERIFY2(!earlier.contains(f.image_forms.file_name[size_t(v)]),
                         qPrintable(f.image_forms.file_name[size_t(v)]));
        }
        if (way == "import") {
            // The import put the other patient's file in viewport 0 and made that patient current.
            QCOMPARE(f.image_forms.file_name[0], other);
            QCOMPARE(global_dicom_var.patient_id, QStringLiteral("P2"));
        }
        QVERIFY(viewer_->messages.isEmpty());
    }

    void reset_in_one_viewport_reloads_the_active_only()
    {
        TForm1& f = fresh_viewer();
        f.View_Two_Images_Horizontally_Act->Execute();
        // Viewport 1 is made active before the one-image layout, so the single shown viewport is
        // Image2.
        f.Activate_Viewport(1);
        f.View_One_Image_Act->Execute();
        QCOMPARE(f.image_forms.active_image, 1);
        const int original = f.Image2->Bitmap()->sample(0, 0);
        QCOMPARE(f.Image2->Flip(), 1);
        QVERIFY(f.Image2->Bitmap()->sample(0, 0) != original);
        // Image1 is mirrored too while hidden. The reset must leave it mirrored, since only the
        // shown viewport is reloaded.
        QCOMPARE(f.Image1->Flip(), 1);
        const int other = f.Image1->Bitmap()->sample(0, 0);
        f.AdvToolBarButton38Click(f.AdvToolBarButton38);
        QCOMPARE(f.Image2->Bitmap()->sample(0, 0), original);
        QCOMPARE(f.Image1->Bitmap()->sample(0, 0), other);
    }

    // Whatever the series steps did before, strip picture n opens the series
    // it shows, and a page load fills a viewport per picture.
    void thumbnails_open_their_series_after_series_steps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("no step") << "none";
        QTest::newRow("next series") << "next_series";
        QTest::newRow("next series twice") << "next_series,next_series";
        QTest::newRow("next, then previous series") << "next_series,previous_series";
    }
    void thumbnails_open_their_series_after_series_steps()
    {
        QFETCH(QString, steps);
        // Two images per series, so every series step stays short.
        TForm1& f = fresh_viewer(2);
        Run(f, steps);
        // Pictures are clicked out of order (2, 0, 1), so a click cannot pass by following the
        // previous one. Each click must open image 0 of series n in viewport 0 and select row n.
        for (int n : {2, 0, 1}) {
            click_thumbnail(f, n);
            Check(f, 0, QStringLiteral("%1,0").arg(n));
            QCOMPARE(f.ImageEnMView1->currentRow(), n);
        }
        // The steps run again before the page load, so the page load also comes after the series
        // steps.
        Run(f, steps);
        f.View_Four_Images_Act->Execute();
        // Three series fill viewports 0 to 2 with the first image of each; viewport 3 stays empty.
        for (int v = 0; v < 4; ++v)
            Check(f, v, v < 3 ? QStringLiteral("%1,0").arg(v) : QStringLiteral("-"));
        QVERIFY2(viewer_->messages.isEmpty(), qPrintable(viewer_->message_texts().join('|')));
    }

    // A series step marks the picture of the series it went to.
    void series_step_selects_the_picture_of_its_series()
    {
        TForm1& f = fresh_viewer(2);
        // Row 2 is selected first, so the step must move the selection to row 1 and not leave it
        // where it was.
        f.ImageEnMView1->setCurrentRow(2);
        f.Next_Series_Act->Execute();
        QCOMPARE(f.ImageEnMView1->currentRow(), 1);
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 1, 0));
        f.Next_Series_Act->Execute();
        QCOMPARE(f.ImageEnMView1->currentRow(), 2);
        QCOMPARE(f.image_forms.file_name[0], fixture_.file(0, 2, 0));
    }

    // An empty second viewport, clicked, becomes the active one, and a click
    // on a picture fills it with that picture's series.
    void thumbnail_fills_an_empty_second_viewport_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("page load") << "none";
        QTest::newRow("after a series step") << "next_series";
    }
    void thumbnail_fills_an_empty_second_viewport()
    {
        QFETCH(QString, before);
        TForm1& f = fresh_viewer(2);
        Run(f, before);
        f.View_Two_Images_Horizontally_Act->Execute();
        // Viewport 1 is emptied after the layout's page load, which had filled it.
        f.empty_viewport(1);
        // Clicking the empty viewport's control must make it the active viewport.
        QTest::mouseClick(f.Image2, Qt::LeftButton, Qt::NoModifier, f.Image2->rect().center());
        QCOMPARE(f.image_forms.active_image, 1);
        click_thumbnail(f, 2);
        Check(f, 1, "2,0");
        // Viewport 0 keeps the first image of series 0; only the active viewport takes the clicked
        // picture's series.
        Check(f, 0, "0,0");
        QVERIFY2(viewer_->messages.isEmpty(), qPrintable(viewer_->message_texts().join('|')));
    }
};

// Creates the application object that the widgets need and runs every test slot. The moc include
// supplies the meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
