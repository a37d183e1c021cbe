// The study tree and the thumbnail strip: node texts, the tree build and its
// first node, double clicks on each level, the strip's pictures (thumbnails,
// placeholder, unreadable files), strip clicks, the thumbnail loader and its
// message for a missing file, and catalogues that should not be there.
#include "catalogue/study_tree_texts.h"
#include "catalogue/thumbnail_map.h"
#include "catalogue/tree_and_strip_roles.h"
#include "tests/browse_fixture.h"
#include "viewer/screen_cursor.h"
#include "widgets/image_control.h"

#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QtTest>

using zv_test::BrowseViewer;
using zv_test::FixtureCatalogue;

namespace {

// Walks every node in pre-order and returns its text indented by two spaces per level, so one list
// comparison checks both the texts and the patient, study and series nesting.
QStringList tree_node_texts(const QTreeWidget& tree)
{
    QStringList texts;
    // The iterator only takes a non-const tree pointer; it only reads the nodes here.
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree));
    for (; *it; ++it) {
        const QTreeWidgetItem* node = *it;
        // The depth is counted only up to two parents, which covers the three levels the tree has;
        // a series node, under a study under a patient, gets depth 2 and so four leading spaces.
        const int depth = node->parent() ? (node->parent()->parent() ? 2 : 1) : 0;
        texts << QString(depth * 2, u' ') + node->text(0);
    }
    return texts;
}

// Returns the picture file that each strip row stands for, read from kStripFileRole in row order,
// so a test can tell a real thumbnail from the placeholder by its path.
QStringList strip_files(const QListWidget& strip)
{
    QStringList files;
    for (int i = 0; i < strip.count(); ++i)
        files << strip.item(i)->data(kStripFileRole).toString();
    return files;
}

// Writes the thumbnail map as "series,image" entries joined by '|', so entries {0,0} and {1,0}
// give "0,0|1,0" and an empty map gives an empty string.
QString map_text(const zv::ThumbnailMap& map)
{
    QStringList entries;
    for (const _Thumbnail_Record& e : map)
        entries << QStringLiteral("%1,%2").arg(e.series_index).arg(e.image_index);
    return entries.join(u'|');
}

// Puts the mouse over a node (the double-click handler takes the node under
// the mouse) and selects it, as the first click of a double click does.
void point_at(QTreeWidget& tree, QTreeWidgetItem* node)
{
    // Scrolling first puts the node inside the viewport, so the centre of its rectangle is a point
    // on screen that the handler can find the node under.
    tree.scrollToItem(node);
    tree.setCurrentItem(node);
    QCursor::setPos(tree.viewport()->mapToGlobal(tree.visualItemRect(node).center()));
}

// Descends from a patient to one of its studies and then to one of that study's series; -1 stops
// at the level above, and an index past the end gives null, so Node(tree, 0, 1) is the second
// study of the first patient.
QTreeWidgetItem* Node(QTreeWidget& tree, int patient, int study = -1, int series = -1)
{
    QTreeWidgetItem* node = tree.topLevelItem(patient);
    if (node && study >= 0)
        node = node->child(study);
    if (node && series >= 0)
        node = node->child(series);
    return node;
}

// Formats the day with the default locale's short format, the form the tree build is expected to
// use when no locale is given.
QString study_date_text(const QDate& day)
{
    return QLocale().toString(day, QLocale::ShortFormat);
}

}  // namespace

// Each private slot is one Qt Test case; a slot ending in _data adds the rows that the slot of the
// same name without it runs once per row.
class TestStudyTree : public QObject {
    Q_OBJECT

private slots:
    // The same three text columns stand for different fields on each level; study texts are
    // checked in study_text instead, because their dates depend on the locale.
    void node_texts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("a");  // name / study id / series number
        QTest::addColumn<QString>("b");  // id / - / modality
        QTest::addColumn<QString>("c");  // sex / - / -
        QTest::addColumn<int>("count");  // images of a series
        QTest::addColumn<QString>("expected");
        QTest::newRow("patient") << 0 << "DOE JANE" << "P1" << "F" << 0 << "DOE JANE, ID: P1, F";
        // Empty fields are put in verbatim, so only the separators remain.
        QTest::newRow("patient, empty fields") << 0 << "" << "" << "" << 0 << ", ID: , ";
        QTest::newRow("series of 120") << 2 << "3" << "CT" << "" << 120 << "SE: 3, CT (120)";
        QTest::newRow("series, number not a number") << 2 << "abc" << "MR" << "" << 1 << "SE: abc, MR (1)";
        // With an empty modality the text still has the space before the count, which leaves two
        // spaces in a row.
        QTest::newRow("series, no modality") << 2 << "" << "" << "" << 2 << "SE: ,  (2)";
    }

    // Level 0 fills a patient record; any other level fills a series record, whose image count is
    // given only by the size of its images vector.
    void node_texts()
    {
        QFETCH(int, level);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(int, count);
        QFETCH(QString, expected);
        if (level == 0) {
            _Patient_Record p;
            p.patient_name = a;
            p.patient_id = b;
            p.patient_sex = c;
            QCOMPARE(zv::patient_node_text(p), expected);
        } else {
            _Series_Record s;
            s.series_number = a;
            s.modality = b;
            // Default images are enough: only their number reaches the text, as "(120)" in the
            // first series row.
            s.images.resize(count);
            QCOMPARE(zv::series_node_text(s), expected);
        }
    }

    // The date_time column counts days with the time of day as the fraction: by these rows 0 is
    // 1899-12-30, 1.0 is the next day and 39462.5 is noon on 2008-01-15.
    void study_text_data()
    {
        QTest::addColumn<double>("date_time");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("shown");  // day 0 is a study without a date: no day is shown
        QTest::newRow("2008-01-15 at noon") << 39462.5 << QDate(2008, 1, 15) << true;
        // Day 0 stands for "no date", so its day is still computed but left out of the text.
        QTest::newRow("no date") << 0.0 << QDate(1899, 12, 30) << false;
        QTest::newRow("no date, a time of day") << 0.25 << QDate(1899, 12, 30) << false;
        // -1.75 is cut to -1, one day before 1899-12-30, and not floored to -2, which would give
        // the 28th.
        QTest::newRow("before 1899-12-30, fraction toward zero") << -1.75 << QDate(1899, 12, 29) << true;
        QTest::newRow("1899-12-31") << 1.0 << QDate(1899, 12, 31) << true;
        // The fraction is dropped and never rounded, so 0.999 of a day still falls on the 15th.
        QTest::newRow("just before midnight") << 39462.999 << QDate(2008, 1, 15) << true;
    }

    // The day conversion is first checked alone; the node text is then checked under two locales
    // whose short formats differ, so the test does not depend on the machine's own locale.
    void study_text()
    {
        QFETCH(double, date_time);
        QFETCH(QDate, day);
        QFETCH(bool, shown);
        QCOMPARE(zv::day_of_date_time(date_time), day);
        _Study_Record s;
        s.study_id = "42";
        s.study_date_time = date_time;
        // The locale's short date format, whatever the locale.
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(zv::study_node_text(s, german), "ST: 42, " + (shown ? german.toString(day, QLocale::ShortFormat) : QString()));
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(zv::study_node_text(s, us), "ST: 42, " + (shown ? us.toString(day, QLocale::ShortFormat) : QString()));
    }

    // A NaN and a value far beyond any calendar both give no day, which leaves the text ending at
    // the separator, as for a study without a date.
    void study_text_of_impossible_date()
    {
        _Study_Record s;
        s.study_id = "1";
        s.study_date_time = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(zv::study_node_text(s), QStringLiteral("ST: 1, "));
        s.study_date_time = 1e300;
        QCOMPARE(zv::study_node_text(s), QStringLiteral("ST: 1, "));
    }

    // The strip picture of a series is its first image's thumbnail only when that path is an
    // existing file; every other case falls back to the placeholder path passed in, here "u.bmp".
    void strip_picture_file()
    {
        QTemporaryDir dir;
        const QString thumb = dir.filePath("t.bmp");
        // A real bitmap on disk, so the one case that should return the thumbnail has a file to
        // find.
        QImage(10, 10, QImage::Format_RGB32).save(thumb, "BMP");
        _Series_Record s;
        QCOMPARE(zv::strip_picture_file(s, "u.bmp"), QStringLiteral("u.bmp"));  // no image at all
        s.images.resize(2);
        s.images[1].thumbnail_file = thumb;  // only the first image's thumbnail counts
        QCOMPARE(zv::strip_picture_file(s, "u.bmp"), QStringLiteral("u.bmp"));
        s.images[0].thumbnail_file = thumb;
        QCOMPARE(zv::strip_picture_file(s, "u.bmp"), thumb);
        s.images[0].thumbnail_file = dir.filePath("gone.bmp");
        QCOMPARE(zv::strip_picture_file(s, "u.bmp"), QStringLiteral("u.bmp"));
        s.images[0].thumbnail_file = dir.path();  // a folder is no picture
        QCOMPARE(zv::strip_picture_file(s, "u.bmp"), QStringLiteral("u.bmp"));
    }

    // Rows index a catalogue built in checked_lookups, whose file names are the series letter
    // followed by the image number; an empty file means the lookup must give null.
    void checked_lookups_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("study");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("file");  // empty: no such image
        QTest::newRow("first") << 0 << 0 << 0 << 0 << "a0";
        // Study 1, series 1 is series d, and its image 1 is "d1".
        QTest::newRow("last") << 0 << 1 << 1 << 1 << "d1";
        QTest::newRow("patient -1") << -1 << 0 << 0 << 0 << "";
        QTest::newRow("patient past end") << 1 << 0 << 0 << 0 << "";
        QTest::newRow("study past end") << 0 << 2 << 0 << 0 << "";
        QTest::newRow("series -1 (emptied viewport)") << 0 << 0 << -1 << 0 << "";
        // The patient has four series, but study 0 holds only two, so series index 2 is out of
        // range there.
        QTest::newRow("series of the other study") << 0 << 0 << 2 << 0 << "";
        QTest::newRow("image past end") << 0 << 0 << 1 << 2 << "";
        QTest::newRow("image -1") << 0 << 0 << 0 << -1 << "";
    }

    // Looks each row up twice, directly and through a one-entry thumbnail map, and expects both
    // lookups to agree, refusals included.
    void checked_lookups()
    {
        QFETCH(int, patient);
        QFETCH(int, study);
        QFETCH(int, series);
        QFETCH(int, image);
        QFETCH(QString, file);
        // One patient; study 0 with series a, b; study 1 with series c, d; two images each.
        Array_Patient_Record records;
        // Series a and b land in study "1" and c and d in study "2", by comparing the first
        // character with 'c'; each series gets two images, named with suffix 0 and 1.
        for (const char* s : {"a", "b", "c", "d"}) {
            dicom_var dv;
            dv.patient_id = "P";
            dv.study_instance_uid = (*s < 'c') ? "1" : "2";
            dv.series_instance_uid = s;
            for (int i = 0; i < 2; ++i)
                Add_To_Catalogue(records, dv, QString::fromLatin1(s) + QString::number(i), QString());
        }
        const _Image_Record* found = zv::catalogue_image(records, patient, study, series, image);
        QCOMPARE(found ? found->file_name : QString(), file);
        // The map's only entry carries the row's series and image, so thumbnail entry 0 resolves
        // to the same image as the direct lookup, and entries 1 and -1 do not exist.
        const zv::ThumbnailMap map{_Thumbnail_Record{series, image}};
        const _Image_Record* resolved = zv::resolve_thumbnail(records, patient, study, map, 0);
        QCOMPARE(resolved ? resolved->file_name : QString(), file);
        QVERIFY(!zv::resolve_thumbnail(records, patient, study, map, 1));  // no entry 1
        QVERIFY(!zv::resolve_thumbnail(records, patient, study, map, -1));
    }

    // The fixture writes image files and catalogues them into the form; Populate_Study_List then
    // builds the tree, fills the strip with the first study's series and loads the first page, and
    // this test checks each of those results.
    void populate_builds_tree_and_shows_first_study()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form);
        TForm1& f = *v.form;
        f.Populate_Study_List();

        // Series sorted by number, texts as the node table gives them.
        const QStringList expected = {
            "DOE JANE, ID: P1, F",
            "  ST: ST1, " + study_date_text(QDate(2008, 1, 15)),
            "    SE: 1, CT (10)",
            "    SE: 2, CT (10)",
            "    SE: 3, CT (10)",
            "  ST: ST2, " + study_date_text(QDate(2008, 1, 16)),
            "    SE: 1, CT (10)",
            "    SE: 2, CT (10)",
        };
        QCOMPARE(tree_node_texts(*f.fcTreeView1), expected);
        // The tree carries its own tooltip telling the user to double-click.
        QCOMPARE(f.fcTreeView1->toolTip(), QStringLiteral("Double Click to View Selected Case"));
        QTreeWidgetItem* root = f.fcTreeView1->topLevelItem(0);
        // Only the patient node is opened; study nodes stay closed until the user opens them.
        QVERIFY(root->isExpanded());
        QVERIFY(!root->child(0)->isExpanded());
        // The level is kept on each node as a string, "0" for a patient, "1" for a study and "2"
        // for a series.
        QCOMPARE(root->data(0, kNodeLevelRole).toString(), QStringLiteral("0"));
        QCOMPARE(root->child(1)->data(0, kNodeLevelRole).toString(), QStringLiteral("1"));
        QCOMPARE(root->child(1)->child(0)->data(0, kNodeLevelRole).toString(), QStringLiteral("2"));
        // The patient node gets an icon.
        QVERIFY(!root->icon(0).isNull());

        // The catalogue itself is sorted: series by number, images by instance.
        QCOMPARE(patient_records[0].studies[0].series[2].series_number, QStringLiteral("3"));
        QCOMPARE(patient_records[0].studies[0].series[0].images[0].file_name, fx.file(0, 0, 0));
        QCOMPARE(patient_records[0].studies[0].series[0].images[9].file_name, fx.file(0, 0, 9));

        // The strip shows the first study's series; series 2 has no thumbnail.
        QCOMPARE(f.current_patient, 0);
        QCOMPARE(f.current_study, 0);
        // One strip picture per series of the current study; the middle series has no thumbnail,
        // so its row shows the placeholder, while its map entry "1,0" still points at its first
        // image.
        QCOMPARE(strip_files(*f.ImageEnMView1),
                 (QStringList{fx.studies[0].series[0].thumbnail, f.unavailable_picture,
                              fx.studies[0].series[2].thumbnail}));
        QCOMPARE(map_text(f.thumbnails_map), QStringLiteral("0,0|1,0|2,0"));
        // Each strip icon must fill a 48 by 48 box, whatever size its source picture has.
        for (int i = 0; i < f.ImageEnMView1->count(); ++i) {
            const QSize shown = f.ImageEnMView1->item(i)->icon().actualSize(QSize(48, 48));
            QCOMPARE(shown, QSize(48, 48));
        }

        // The first page went into the one shown viewport.
        QCOMPARE(f.image_forms.file_name[0], fx.file(0, 0, 0));
        QCOMPARE(f.image_forms.series_index[0], 0);
        QCOMPARE(f.image_forms.image_index[0], 0);
        // The label counts from 1, while series and image indexes count from 0.
        QCOMPARE(f.image_Label1->text(), QStringLiteral("Se# 1, Img# 1"));
        QCOMPARE(f.ImageEnMView1->currentRow(), 0);
        // The first study and its first series are shown, so only the Next actions have somewhere
        // to go.
        QVERIFY(!f.Previous_Study_Act->isEnabled());
        QVERIFY(f.Next_Study_Act->isEnabled());
        QVERIFY(!f.Previous_Series_Act->isEnabled());
        QVERIFY(f.Next_Series_Act->isEnabled());
        // The build must not leave an override cursor behind.
        QVERIFY(!QGuiApplication::overrideCursor());
        // On failure, the message texts gathered by the fixture are printed, joined by '|'.
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.message_texts().join('|')));
    }

    // The default cursor at the end of a step takes down the cursors the
    // viewer put up, and only those: one that someone else put up (a running
    // import's hourglass, a dialog's) is still there afterwards.
    void default_cursor_leaves_the_cursors_of_others_data()
    {
        // Three steps that put up their own cursors in different ways.
        QTest::addColumn<QString>("step");
        QTest::newRow("tree node step") << "tree node";
        QTest::newRow("tool cursor taken down") << "tool cursor";
        QTest::newRow("hourglass twice") << "hourglass twice";
    }
    // A crosshair is put up first, standing for someone else's cursor; after the step it must be
    // the top override, and a single restore must leave no override at all.
    void default_cursor_leaves_the_cursors_of_others()
    {
        QFETCH(QString, step);
        BrowseViewer v;
        TForm1& f = *v.form;
        QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        if (step == "tree node") {
            // Even a step with no node must end on the default cursor.
            f.Show_Tree_Node(nullptr);
        } else if (step == "tool cursor") {
            // A tool's cursor goes over the outside one, not in its place.
            zv::put_screen_cursor(QCursor(Qt::SizeAllCursor));
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
            zv::put_screen_cursor(QCursor(Qt::PointingHandCursor));
            // Two tool cursors were put up one after the other; nullopt must remove every one of
            // them and keep the outside crosshair.
            zv::put_screen_cursor(std::nullopt);
        } else {
            zv::show_hourglass();
            zv::show_hourglass();
            // One default cursor must take down both hourglasses, not just the latest.
            zv::show_default_cursor();
        }
        const QCursor* left = QGuiApplication::overrideCursor();
        QVERIFY(left);
        QCOMPARE(left->shape(), Qt::CrossCursor);
        // If the step had left or removed any other override, this single restore would not empty
        // the stack.
        QGuiApplication::restoreOverrideCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Two images per series; the first study has three series, so three of the four viewports get
    // a first image and the fourth is emptied.
    void populate_with_four_viewports_fills_and_empties()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 2);
        TForm1& f = *v.form;
        // The layout is set before the build, so the first page spreads over four viewports.
        f.View_Four_Images_ActExecute(&f);
        f.Populate_Study_List();
        for (int k = 0; k < 3; ++k) {
            // Viewport k shows the first image of series k.
            QCOMPARE(f.image_forms.file_name[size_t(k)], fx.file(0, k, 0));
            QCOMPARE(f.image_forms.series_index[size_t(k)], k);
        }
        // An emptied viewport keeps -1 in both indexes.
        QCOMPARE(f.image_forms.series_index[3], -1);
        QCOMPARE(f.image_forms.image_index[3], -1);
        QVERIFY(!f.Image4->Bitmap());
        // Visibility is checked relative to the form, so the test works without the form ever
        // being shown.
        QVERIFY(!f.image_Label4->isVisibleTo(&f));
    }

    // Catalogues a real DICOM file from pydicom's test data; the test is skipped where that file
    // is missing.
    void one_series_catalogue_gives_three_nodes()
    {
        BrowseViewer v;
        const QString file = zv_test::pydicom_test_files() + "/CT_small.dcm";
        if (!QFileInfo::exists(file))
            QSKIP("python3-pydicom's test files are not installed");
        TForm1& f = *v.form;
        // The data-set reader catalogues the file and writes its series thumbnail.
        QCOMPARE(f.Dicom1->LoadDS(file), zv::DicomStatus::Success);
        // The data set must be loaded before its attributes are read; the read adds the file to
        // patient_records.
        f.Read_Dataset_Attributes(f.image_tmp.get(), true, file);
        QCOMPARE(patient_records.size(), 1);
        const QString thumbnail = patient_records[0].studies[0].series[0].images[0].thumbnail_file;
        QVERIFY(QFileInfo::exists(thumbnail));

        f.Populate_Study_List();
        // One patient, one study and one series make three nodes.
        QCOMPARE(tree_node_texts(*f.fcTreeView1).size(), 3);
        QVERIFY(f.fcTreeView1->topLevelItem(0)->isExpanded());
        QCOMPARE(strip_files(*f.ImageEnMView1), QStringList{thumbnail});
        QCOMPARE(f.image_forms.file_name[0], file);
        QVERIFY(f.Image1->Bitmap());
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.message_texts().join('|')));
    }

    // Four viewports, two images per series; each part double-clicks a node on another level and
    // checks the strip, the map and which viewports change.
    void double_click_on_each_level()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 2);
        TForm1& f = *v.form;
        f.View_Four_Images_ActExecute(&f);
        f.Populate_Study_List();
        QTreeWidget& tree = *f.fcTreeView1;
        // Opened so the study and series nodes have rectangles that point_at can aim at.
        tree.expandAll();

        // Second study: its series, current, all viewports reloaded.
        point_at(tree, Node(tree, 0, 1));
        // The handler takes the node under the mouse, so point_at must come first.
        f.fcTreeView1DblClick(&tree);
        QCOMPARE(f.current_study, 1);
        QCOMPARE(strip_files(*f.ImageEnMView1),
                 (QStringList{fx.studies[1].series[0].thumbnail, fx.studies[1].series[1].thumbnail}));
        QCOMPARE(map_text(f.thumbnails_map), QStringLiteral("0,0|1,0"));
        QCOMPARE(f.image_forms.file_name[0], fx.file(1, 0, 0));
        QCOMPARE(f.image_forms.file_name[1], fx.file(1, 1, 0));
        // The second study has only two series, so the third viewport is emptied.
        QCOMPARE(f.image_forms.series_index[2], -1);
        QVERIFY(f.Previous_Study_Act->isEnabled());
        QVERIFY(!f.Next_Study_Act->isEnabled());

        // A series of the first study: one picture, one entry, active viewport only.
        f.Activate_Viewport(1);
        point_at(tree, Node(tree, 0, 0, 2));
        f.fcTreeView1DblClick(&tree);
        QCOMPARE(f.current_study, 0);
        QCOMPARE(strip_files(*f.ImageEnMView1), QStringList{fx.studies[0].series[2].thumbnail});
        // The map keeps the series index within the study, so a series picked alone still maps to
        // "2,0", not to "0,0".
        QCOMPARE(map_text(f.thumbnails_map), QStringLiteral("2,0"));
        QCOMPARE(f.image_forms.file_name[1], fx.file(0, 2, 0));
        QCOMPARE(f.image_forms.series_index[1], 2);
        QCOMPARE(f.image_forms.file_name[0], fx.file(1, 0, 0));  // untouched
        // Series 2 is the last of its study, so only stepping back is possible.
        QVERIFY(!f.Next_Series_Act->isEnabled());
        QVERIFY(f.Previous_Series_Act->isEnabled());

        // The patient node: its first study's series.
        point_at(tree, Node(tree, 0));
        f.fcTreeView1DblClick(&tree);
        QCOMPARE(f.current_study, 0);
        QCOMPARE(f.ImageEnMView1->count(), 3);
        QCOMPARE(f.image_forms.file_name[2], fx.file(0, 2, 0));

        // The mouse over no node: nothing changes.
        tree.collapseAll();
        // After collapsing, only the patient node is left at the top, so a point near the bottom
        // of the viewport is over no node.
        QCursor::setPos(tree.viewport()->mapToGlobal(QPoint(5, tree.viewport()->height() - 2)));
        QVERIFY(!tree.itemAt(tree.viewport()->mapFromGlobal(QCursor::pos())));
        // Cleared so any reload by the handler would show up.
        f.image_forms.file_name[0].clear();
        f.fcTreeView1DblClick(&tree);
        QCOMPARE(f.ImageEnMView1->count(), 3);
        QVERIFY(f.image_forms.file_name[0].isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.message_texts().join('|')));
    }

    // Sends a real click and double-click to the tree viewport, so the handler must be reached
    // through the tree's own signals rather than by a direct call.
    void real_double_click_reaches_the_handler()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 1);
        TForm1& f = *v.form;
        f.Populate_Study_List();
        QTreeWidget& tree = *f.fcTreeView1;
        QTreeWidgetItem* node = Node(tree, 0, 1);
        point_at(tree, node);
        const QPoint at = tree.visualItemRect(node).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.current_study, 1);
        QCOMPARE(f.image_forms.file_name[0], fx.file(1, 0, 0));
    }

    // Two viewports side by side with the second one active; a strip click loads into that one
    // only.
    void strip_click_loads_into_active_viewport()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 2);
        TForm1& f = *v.form;
        f.View_Two_Images_Horizontally_ActExecute(&f);
        f.Populate_Study_List();
        f.Activate_Viewport(1);
        QListWidget& strip = *f.ImageEnMView1;
        // Sized so all three pictures lie inside the viewport and have usable rectangles.
        strip.resize(400, 200);

        const QPoint on_third = strip.visualItemRect(strip.item(2)).center();
        // The move handler records the row under the point; the click handler uses that recorded
        // row, not a click position.
        f.ImageEnMView1MouseMove(&strip, {}, on_third.x(), on_third.y());
        QCOMPARE(f.thumbnail_under_mouse, 2);
        f.ImageEnMView1Click(&strip);
        QCOMPARE(strip.currentRow(), 2);
        QCOMPARE(f.image_forms.file_name[1], fx.file(0, 2, 0));
        QCOMPARE(f.image_forms.series_index[1], 2);
        QCOMPARE(f.image_forms.image_index[1], 0);
        // Viewport 0 keeps the first study's first image.
        QCOMPARE(f.image_forms.file_name[0], fx.file(0, 0, 0));

        // Off the pictures the click does nothing.
        f.ImageEnMView1MouseMove(&strip, {}, strip.viewport()->width() - 2, strip.viewport()->height() - 2);
        QCOMPARE(f.thumbnail_under_mouse, -1);
        f.image_forms.file_name[1].clear();
        f.ImageEnMView1Click(&strip);
        QVERIFY(f.image_forms.file_name[1].isEmpty());
        QCOMPARE(strip.currentRow(), 2);

        // A real move and click on the first picture, through the bindings.
        const QPoint on_first = strip.visualItemRect(strip.item(0)).center();
        // A move with no button held; sendEvent delivers it at once, so the recorded row is set
        // before the next line reads it.
        QMouseEvent move(QEvent::MouseMove, QPointF(on_first), strip.viewport()->mapToGlobal(QPointF(on_first)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip.viewport(), &move);
        QCOMPARE(f.thumbnail_under_mouse, 0);
        QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, on_first);
        QCOMPARE(f.image_forms.file_name[1], fx.file(0, 0, 0));
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.message_texts().join('|')));
    }

    // Checks that a strip click only uses rows that are both in the strip and in the map.
    void strip_click_stays_in_the_map()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        zv_test::write_two_studies(dir.path(), *v.form, 2);
        TForm1& f = *v.form;
        f.Populate_Study_List();
        // A series step keeps the map whole beside the strip.
        f.Next_Series_Act->Execute();
        // Stepping to the next series leaves all three map entries and pictures in place.
        QCOMPARE(map_text(f.thumbnails_map), QStringLiteral("0,0|1,0|2,0"));
        QCOMPARE(f.ImageEnMView1->count(), 3);
        // A map shorter than the strip: picture 2 has no entry, and nothing
        // is loaded or recorded for it.
        f.thumbnails_map = zv::ThumbnailMap{{1, 0}};
        f.image_forms.file_name[0].clear();
        // Set directly, as the move handler would, without a real mouse.
        f.thumbnail_under_mouse = 2;
        f.ImageEnMView1Click(f.ImageEnMView1);
        QVERIFY(f.image_forms.file_name[0].isEmpty());
        // Still 1 from the series step: the refused click recorded nothing.
        QCOMPARE(f.image_forms.series_index[0], 1);
        // A stale index past the strip is refused too.
        f.thumbnail_under_mouse = 7;
        f.ImageEnMView1Click(f.ImageEnMView1);
        QVERIFY(f.image_forms.file_name[0].isEmpty());
        QVERIFY(v.messages.isEmpty());
    }

    // Removes the first image file of series 1 after the build, so the catalogue still lists it.
    void missing_image_file_message()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 2);
        TForm1& f = *v.form;
        f.Populate_Study_List();
        const QString shown = f.image_forms.file_name[0];
        QVERIFY(QFile::remove(fx.file(0, 1, 0)));

        // Click: the message, the viewport keeps its picture, the indexes move.
        f.thumbnail_under_mouse = 1;
        f.ImageEnMView1Click(f.ImageEnMView1);
        QCOMPARE(v.messages.size(), 1);
        QCOMPARE(v.messages[0].icon, QMessageBox::Critical);
        // The text names the missing path in square brackets.
        QCOMPARE(v.messages[0].text, "Error Dicom File [" + fx.file(0, 1, 0) + "] does not Exist");
        QCOMPARE(f.image_forms.file_name[0], shown);
        QVERIFY(f.Image1->Bitmap());
        // The click still moves the viewport's indexes to series 1, image 0, even though the
        // picture is kept.
        QCOMPARE(f.image_forms.series_index[0], 1);
        QCOMPARE(f.image_forms.image_index[0], 0);

        // The loader alone says the same and sets no index.
        v.messages.clear();
        // Reset so the check below can see whether the loader itself writes the index.
        f.image_forms.series_index[0] = 0;
        // Load_Thumbnail_Into_Viewport takes a picture control, a cine control and a strip row.
        f.Load_Thumbnail_Into_Viewport(f.Image1, f.Cine1, 1);
        QCOMPARE(v.message_texts(), QStringList{"Error Dicom File [" + fx.file(0, 1, 0) + "] does not Exist"});
        QCOMPARE(f.image_forms.series_index[0], 0);
        // The loader still selects the requested row in the strip.
        QCOMPARE(f.ImageEnMView1->currentRow(), 1);
    }

    // One image per series in a single-viewport layout, so the second picture control starts
    // empty; the loader can still fill it.
    void thumbnail_loader_ranges()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 1);
        TForm1& f = *v.form;
        f.Populate_Study_List();
        QVERIFY(f.Image2->Bitmap() == nullptr);
        f.Load_Thumbnail_Into_Viewport(f.Image2, f.Cine2, 2);
        QVERIFY(f.Image2->Bitmap());
        // The second picture control goes with index 1 of the per-viewport arrays.
        QCOMPARE(f.image_forms.file_name[1], fx.file(0, 2, 0));
        QCOMPARE(f.ImageEnMView1->currentRow(), 2);
        // Out of the strip: the viewport is emptied.
        f.Load_Thumbnail_Into_Viewport(f.Image2, f.Cine2, 3);
        QVERIFY(!f.Image2->Bitmap());
        f.Load_Thumbnail_Into_Viewport(f.Image1, f.Cine1, -1);
        QVERIFY(!f.Image1->Bitmap());
        // An empty strip: nothing at all.
        f.Load_Thumbnail_Into_Viewport(f.Image2, f.Cine2, 0);
        f.ImageEnMView1->clear();
        f.thumbnails_map.clear();
        // With no pictures and no map entries, any row leaves the viewport as it was.
        f.Load_Thumbnail_Into_Viewport(f.Image2, f.Cine2, 5);
        QVERIFY(f.Image2->Bitmap());
        QVERIFY(v.messages.isEmpty());
    }

    // Thumbnails that exist but cannot be read must fall back to the placeholder like a missing
    // one.
    void unreadable_and_missing_thumbnails_keep_their_picture()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), *v.form, 1);
        TForm1& f = *v.form;
        // Series 0's thumbnail is garbage, series 2's is empty, series 1 has none.
        {
            QFile garbage(fx.studies[0].series[0].thumbnail);
            QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A bitmap's two-letter signature followed by text, which no bitmap reader can decode.
            garbage.write("BM this is no bitmap at all");
        }
        {
            QFile empty(fx.studies[0].series[2].thumbnail);
            QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        f.Populate_Study_List();
        QCOMPARE(strip_files(*f.ImageEnMView1),
                 QStringList(3, f.unavailable_picture));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!f.ImageEnMView1->item(i)->icon().isNull());
        // Each picture still stands for its own series.
        f.thumbnail_under_mouse = 2;
        // The fallback pictures do not change the map, so row 2 still loads series 2.
        f.ImageEnMView1Click(f.ImageEnMView1);
        QCOMPARE(f.image_forms.file_name[0], fx.file(0, 2, 0));

        // Without the placeholder file the strip uses the picture the window holds.
        f.unavailable_picture = dir.filePath("no-placeholder.bmp");
        f.Populate_Study_List();
        QCOMPARE(f.ImageEnMView1->count(), 3);
        // The placeholder row still gets an icon, from the picture the window holds.
        QVERIFY(!f.ImageEnMView1->item(1)->icon().isNull());
        QVERIFY(v.messages.isEmpty());
    }

    // Plain bitmaps put in the catalogue with their path as patient, study and series, so each one
    // is a patient with one study and one series.
    void picture_files_show_the_placeholder()
    {
        BrowseViewer v;
        QTemporaryDir dir;
        TForm1& f = *v.form;
        // Every picture of a folder is its own patient, study and series.
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo%1.bmp").arg(i));
            QImage picture(20, 10, QImage::Format_RGB32);
            // Different colours keep the two files from having the same contents.
            picture.fill(i ? Qt::red : Qt::blue);
            QVERIFY(picture.save(path, "BMP"));
            dicom_var dv;
            dv.patient_name = path;
            dv.study_instance_uid = path;
            dv.series_instance_uid = path;
            dv.modality = "Unknown";
            f.Add_To_Catalogue(dv, path, QString());
        }
        f.Populate_Study_List();
        QCOMPARE(f.fcTreeView1->topLevelItemCount(), 2);
        // No thumbnail path was given, so the one picture in the strip is the placeholder.
        QCOMPARE(strip_files(*f.ImageEnMView1), QStringList{f.unavailable_picture});
        QCOMPARE(f.image_forms.file_name[0], dir.filePath("photo0.bmp"));
        // The catalogue's modality reaches the viewport.
        QCOMPARE(f.image_forms.modality[0], QStringLiteral("Unknown"));
        QVERIFY(v.messages.isEmpty());
    }

    // Each row builds a catalogue with one kind of fault, then checks what the viewer shows and
    // that it still works afterwards.
    void bad_catalogues_leave_the_viewer_usable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty catalogue") << "empty";
        QTest::newRow("patient without studies") << "no studies";
        QTest::newRow("study without series") << "no series";
        QTest::newRow("duplicate files") << "duplicates";
        QTest::newRow("series numbers that are not numbers") << "odd numbers";
        QTest::newRow("missing thumbnail files") << "no thumbnails";
    }

    // One real image file and its attributes are written first, then added per row in the faulty
    // way; after the checks the catalogue is replaced by a proper one to show the viewer recovers.
    void bad_catalogues_leave_the_viewer_usable()
    {
        QFETCH(QString, kind);
        BrowseViewer v;
        QTemporaryDir dir;
        TForm1& f = *v.form;
        const QString file = dir.filePath("one.dcm");
        zv_test::FixtureStudy study{"1.9", "S", QDate(2008, 2, 1), {}};
        zv_test::FixtureSeries series{"7", "1.9.7", dir.filePath("none.bmp"), {file}};
        QVERIFY(zv_test::write_fixture_image(file, study, series, 1));
        const dicom_var dv = zv_test::fixture_attributes(study, series, 1);

        // The odd patient goes straight into patient_records ahead of a normal one, so it is
        // patient 0 and the proper one patient 1.
        if (kind == "no studies" || kind == "no series") {
            _Patient_Record p;
            p.patient_name = "EMPTY";
            if (kind == "no series") {
                p.studies.resize(1);
                p.studies[0].study_id = "S0";
            }
            patient_records.append(p);
            f.Add_To_Catalogue(dv, file, series.thumbnail);  // a proper patient after it
        } else if (kind == "duplicates") {
            // The same file twice makes a series of two images.
            f.Add_To_Catalogue(dv, file, series.thumbnail);
            f.Add_To_Catalogue(dv, file, series.thumbnail);
        } else if (kind == "odd numbers") {
            // Four series, each with its own series uid even where the number is empty, so none of
            // them merge.
            for (const char* number : {"12", "abc", "3.5", ""}) {
                dicom_var odd = dv;
                odd.series_number = number;
                odd.series_instance_uid = "1.9." + QString::fromLatin1(number) + "x";
                f.Add_To_Catalogue(odd, file, series.thumbnail);
            }
        } else if (kind == "no thumbnails") {
            // A thumbnail path with no file behind it.
            f.Add_To_Catalogue(dv, file, dir.filePath("gone.bmp"));
        }
        f.Populate_Study_List();
        QVERIFY(!QGuiApplication::overrideCursor());

        // The empty row added nothing, so nothing is shown.
        if (kind == "empty") {
            QCOMPARE(f.fcTreeView1->topLevelItemCount(), 0);
            QCOMPARE(f.ImageEnMView1->count(), 0);
            QVERIFY(!f.Image1->Bitmap());
        } else if (kind == "no studies" || kind == "no series") {
            // The odd patient shows as a node; its first node shows nothing.
            QCOMPARE(f.fcTreeView1->topLevelItemCount(), 2);
            QCOMPARE(f.ImageEnMView1->count(), 0);
            QVERIFY(!f.Image1->Bitmap());
            // Browsing refuses quietly; the other patient still shows.
            f.Next_Series_Act->Execute();
            f.Next_Study_Act->Execute();
            f.Next_Image_Act->Execute();
            f.Next_Page_Act->Execute();
            f.fcTreeView1->expandAll();
            // The study node of the proper second patient.
            point_at(*f.fcTreeView1, Node(*f.fcTreeView1, 1, 0));
            f.fcTreeView1DblClick(f.fcTreeView1);
            QCOMPARE(f.image_forms.file_name[0], file);
            QCOMPARE(f.current_patient, 1);
        } else if (kind == "duplicates") {
            QCOMPARE(f.fcTreeView1->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("SE: 7, CT (2)"));
            // The second image is the same file again, but the index must still move to 1.
            f.Next_Image_Act->Execute();
            QCOMPARE(f.image_forms.image_index[0], 1);
            QCOMPARE(f.image_forms.file_name[0], file);
        } else if (kind == "odd numbers") {
            // Not a whole number sorts as 0, before 12; the text keeps them as they are.
            QTreeWidgetItem* study_node = f.fcTreeView1->topLevelItem(0)->child(0);
            QStringList texts;
            for (int i = 0; i < study_node->childCount(); ++i)
                texts << study_node->child(i)->text(0);
            // "abc", "3.5" and "" all sort as 0, so "12" is last.
            QCOMPARE(texts.last(), QStringLiteral("SE: 12, CT (1)"));
            QCOMPARE(texts.size(), 4);
            QCOMPARE(f.ImageEnMView1->count(), 4);
        } else if (kind == "no thumbnails") {
            QCOMPARE(strip_files(*f.ImageEnMView1), QStringList{f.unavailable_picture});
            QCOMPARE(f.image_forms.file_name[0], file);
        }
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.message_texts().join('|')));

        // A proper catalogue afterwards shows as usual.
        patient_records.clear();
        f.ImageEnMView1->clear();
        f.thumbnails_map.clear();
        const FixtureCatalogue fx = zv_test::write_two_studies(dir.path(), f, 1);
        f.Populate_Study_List();
        QCOMPARE(f.ImageEnMView1->count(), 3);
        QCOMPARE(f.image_forms.file_name[0], fx.file(0, 0, 0));
    }

    // Three series numbered "10", "2" and "1", each with instances 3, 1, 2 added in that order, so
    // both sorts have work to do.
    void sort_wrappers_sort_the_catalogue()
    {
        BrowseViewer v;
        TForm1& f = *v.form;
        for (const char* number : {"10", "2", "1"}) {
            for (int instance : {3, 1, 2}) {
                dicom_var dv;
                dv.patient_id = "P";
                dv.study_instance_uid = "1";
                dv.series_instance_uid = number;
                dv.series_number = number;
                dv.instance_number = instance;
                f.Add_To_Catalogue(dv, QString::fromLatin1(number) + "-" + QString::number(instance), QString());
            }
        }
        // Sorting images leaves the series order alone, with "10" still first, but puts instance 1
        // at the front of each series.
        f.Sort_Images_By_Instance();
        QCOMPARE(patient_records[0].studies[0].series[0].series_number, QStringLiteral("10"));
        QCOMPARE(patient_records[0].studies[0].series[0].images[0].file_name, QStringLiteral("10-1"));
        // The sort is numeric: text order would put "10" before "2".
        f.Sort_Series_By_Number();
        QStringList order;
        for (const _Series_Record& s : patient_records[0].studies[0].series)
            order << s.images[0].file_name + "," + s.images[2].file_name;
        // Each series reads from instance 1 to instance 3, and the series run 1, 2, 10.
        QCOMPARE(order, (QStringList{"1-1,1-3", "2-1,2-3", "10-1,10-3"}));
    }
};

QTEST_MAIN(TestStudyTree)
#include "tst_study_tree.moc"
