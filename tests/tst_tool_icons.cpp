// The pictures of the main window's buttons and of the study tree, with the
// icon theme installed and without it; the tree's tool tips; the left
// column's width and its drag handle.
#include "app/drawn_icons.h"
#include "app/tool_icons.h"
#include "tests/browse_fixture.h"
#include "widgets/action.h"
#include "widgets/image_list.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using zv_test::BrowseViewer;

namespace {

struct ButtonUse {
    QToolButton* button;
    QObject* command;  // the action the button runs, or the button itself
    QString tool_tip;  // what the user must read over it
};

// Every button of the main window with the command behind it and the tool tip
// the form gives it: the tool bars' action buttons, the "Reset" button and the
// cine buttons.
QList<ButtonUse> main_window_buttons(TForm1& f)
{
    QList<ButtonUse> uses;
    for (QToolBar* bar : f.findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            auto* action = qobject_cast<zv::Action*>(a);
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (!action || !button)
                continue;
            const QString hint = action->Hint().isEmpty() ? action->Caption() : action->Hint();
            uses.append({button, action, action == f.Emboss_Act ? QStringLiteral("Apply Emboss Filter") : hint});
        }
    }
    uses.append({f.AdvToolBarButton38, f.AdvToolBarButton38, QStringLiteral("Reset")});
    uses.append({f.bkwd1, f.bkwd1, QStringLiteral("Previous Frame")});
    uses.append({f.stop1, f.stop1, QStringLiteral("Pause")});
    uses.append({f.play1, f.play1, QStringLiteral("Play")});
    uses.append({f.frwd1, f.frwd1, QStringLiteral("Next Frame")});
    return uses;
}

QImage picture_of(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool breeze_installed()
{
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QDir(folder + QStringLiteral("/breeze-dark")).exists())
            return true;
    return false;
}

// Hides the system's icon folders from the program while it lives.
class NoIconTheme {
public:
    NoIconTheme() : old_dirs_(qgetenv("XDG_DATA_DIRS")), old_paths_(QIcon::themeSearchPaths())
    {
        qputenv("XDG_DATA_DIRS", QFile::encodeName(empty_.path()));
        QIcon::setThemeSearchPaths({empty_.path()});
    }
    ~NoIconTheme()
    {
        qputenv("XDG_DATA_DIRS", old_dirs_);
        QIcon::setThemeSearchPaths(old_paths_);
    }

private:
    QTemporaryDir empty_;
    QByteArray old_dirs_;
    QStringList old_paths_;
};

// A mouse event at a screen point; the handle moves under the mouse while it is dragged.
void send_mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

class TestToolIcons : public QObject {
    Q_OBJECT

private slots:
    void every_button_has_a_picture_of_its_own_data()
    {
        QTest::addColumn<bool>("theme");
        QTest::newRow("icon theme installed") << true;
        QTest::newRow("no icon theme: drawn pictures") << false;
    }

    void every_button_has_a_picture_of_its_own()
    {
        QFETCH(bool, theme);
        std::unique_ptr<NoIconTheme> hidden;
        if (!theme)
            hidden = std::make_unique<NoIconTheme>();
        BrowseViewer v;
        TForm1& f = *v.form;
        // The form has set the theme and its search path by now.
        const bool theme_shown = theme && breeze_installed();
        if (!theme)
            QVERIFY(QIcon::fromTheme(QStringLiteral("document-save")).isNull());
        zv::ImageList drawn(QSize(24, 24));
        fill_tool_icons(drawn, zv::IconSource::drawn_only);

        const QList<ButtonUse> uses = main_window_buttons(f);
        QVERIFY(uses.size() >= 60);
        QHash<QString, QObject*> command_of_picture;  // picture bytes -> command
        int theme_pictures = 0;
        for (const ButtonUse& use : uses) {
            const QString name = use.button->objectName();
            QVERIFY2(!use.button->icon().isNull(), qPrintable(name));
            const QImage picture = picture_of(use.button->icon());
            QVERIFY2(zv::has_visible_pixels(picture), qPrintable(name));
            QCOMPARE(use.button->toolTip(), use.tool_tip);

            const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
            const QString key = QString::fromLatin1(bytes.toBase64());
            QObject* other = command_of_picture.value(key, nullptr);
            if (other && other != use.command)
                QFAIL(qPrintable(name + " shows the picture of " + other->objectName()));
            command_of_picture.insert(key, use.command);

            if (auto* action = qobject_cast<zv::Action*>(use.command))
                theme_pictures += picture != picture_of(drawn.icon(action->ImageIndex()));
        }
        // With the theme in place most pictures are the theme's; without it all are drawn.
        if (theme_shown)
            QVERIFY2(theme_pictures > uses.size() / 2, qPrintable(QString::number(theme_pictures)));
        else
            QCOMPARE(theme_pictures, 0);

        // The pictures the lock buttons switch to, and the skip picture, are
        // also there and differ from every button's picture.
        for (int index : {41, 44, 64, 65, 57}) {
            const QImage picture = picture_of(f.ImageList5->icon(index));
            QVERIFY2(zv::has_visible_pixels(picture), qPrintable(QString::number(index)));
        }
        QVERIFY(picture_of(f.ImageList5->icon(41)) != picture_of(f.ImageList5->icon(64)));
        QVERIFY(picture_of(f.ImageList5->icon(44)) != picture_of(f.ImageList5->icon(65)));
        QVERIFY(picture_of(f.ImageList5->icon(41)) != picture_of(f.ImageList5->icon(44)));
        QVERIFY(zv::has_visible_pixels(f.Image5->pixmap().toImage()));

        // The tree's three level pictures.
        for (int level = 0; level < 3; ++level)
            QVERIFY(zv::has_visible_pixels(picture_of(f.ImageList1->icon(level))));
        QVERIFY(picture_of(f.ImageList1->icon(0)) != picture_of(f.ImageList1->icon(1)));
        QVERIFY(picture_of(f.ImageList1->icon(1)) != picture_of(f.ImageList1->icon(2)));
    }

    // Whatever the theme, every drawn picture is there and no two are alike,
    // so a missing theme never leaves a button blank or two buttons alike.
    void drawn_pictures_are_all_different()
    {
        zv::ImageList drawn(QSize(24, 24));
        fill_tool_icons(drawn, zv::IconSource::drawn_only);
        QList<QImage> seen;
        for (int i = 0; i < drawn.Count(); ++i) {
            if (drawn.icon(i).isNull())
                continue;
            const QImage picture = picture_of(drawn.icon(i));
            QVERIFY2(zv::has_visible_pixels(picture), qPrintable(QString::number(i)));
            for (int j = 0; j < seen.size(); ++j)
                QVERIFY2(seen[j] != picture, qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
            seen.append(picture);
        }
        QVERIFY(seen.size() >= 64);
    }

    // The double-density pictures (a screen of ratio 2, or a larger size
    // asked for) are made at their own size, in the tool bars' light lines,
    // though the program's theme is in force again when they are asked for.
    void double_density_pictures_are_made_at_their_size_in_light_lines_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("theme") << int(zv::IconSource::theme_first);
        QTest::newRow("drawn") << int(zv::IconSource::drawn_only);
    }
    void double_density_pictures_are_made_at_their_size_in_light_lines()
    {
        QFETCH(int, source);
        zv::select_icon_theme();
        const QString program_theme = QIcon::themeName();
        zv::ImageList list(QSize(24, 24));
        fill_tool_icons(list, zv::IconSource(source));
        QCOMPARE(QIcon::themeName(), program_theme);
        for (int i : {0, 1, 49, 54}) {
            const QIcon icon = list.icon(i);
            QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(24, 24), QSize(48, 48)}));
            const QImage single = picture_of(icon);
            const QImage twice = icon.pixmap(QSize(24, 24), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(twice.size(), QSize(48, 48));
            QCOMPARE(icon.actualSize(QSize(48, 48)), QSize(48, 48));
            // Drawn at 48, not the small one blown up: a blown-up picture
            // has every pixel doubled.
            QVERIFY2(twice != single.scaled(48, 48), qPrintable(QString::number(i)));
            QCOMPARE(QIcon::themeName(), program_theme);
            // Light lines: the opaque pixels are light on average.
            long long light = 0, opaque = 0;
            for (int y = 0; y < twice.height(); ++y)
                for (int x = 0; x < twice.width(); ++x) {
                    const QRgb p = twice.pixel(x, y);
                    if (qAlpha(p) > 200) {
                        light += qGray(p);
                        ++opaque;
                    }
                }
            QVERIFY2(opaque > 0 && light / opaque > 150, qPrintable(QStringLiteral("%1: %2").arg(i).arg(opaque ? light / opaque : 0)));
            // The disabled picture at that size is the faint one.
            const QImage faint =
                icon.pixmap(QSize(48, 48), 1.0, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(faint.size(), QSize(48, 48));
            QVERIFY(faint != twice);
        }
    }

    // A picture is made the first time something asks for it, in the theme
    // it belongs to: filling the lists makes none, so the buttons of pages
    // and panels not shown yet cost nothing at start-up. Hiding the theme
    // between the filling and the first request shows when it is made.
    void pictures_are_made_when_first_asked_for()
    {
        zv::select_icon_theme();
        if (!breeze_installed())
            QSKIP("the breeze icon theme is not installed");
        const QString program_theme = QIcon::themeName();
        zv::ImageList drawn(QSize(24, 24));
        fill_tool_icons(drawn, zv::IconSource::drawn_only);
        zv::ImageList tools(QSize(24, 24));
        fill_tool_icons(tools);
        zv::ImageList tree(QSize(16, 16));
        fill_tree_icons(tree);
        {
            NoIconTheme hidden;
            for (int i : {1, 42, 54})
                QVERIFY2(picture_of(tools.icon(i)) == picture_of(drawn.icon(i)), qPrintable(QString::number(i)));
        }
        // Asked for first with the theme in place: the dark variant's picture
        // for a tool button, the program theme's for a tree node.
        for (int i : {2, 43, 55})
            QVERIFY2(picture_of(tools.icon(i)) != picture_of(drawn.icon(i)), qPrintable(QString::number(i)));
        const QImage patient = tree.icon(0).pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(zv::has_visible_pixels(patient));
        QCOMPARE(QIcon::themeName(), program_theme);
        // Made once: the picture a button shows does not change later.
        {
            NoIconTheme hidden;
            QVERIFY(picture_of(tools.icon(2)) != picture_of(drawn.icon(2)));
        }
    }

    void tree_nodes_show_their_whole_text_as_tool_tip()
    {
        BrowseViewer v;
        TForm1& f = *v.form;
        QTemporaryDir dir;
        zv_test::write_two_studies(dir.path(), f, 2);
        patient_records[0].patient_name = QStringLiteral("VERYLONGFAMILYNAME^WITH^SEVERAL^GIVEN^NAMES");
        patient_records[0].patient_id = QStringLiteral("PATIENT-ID-0123456789-ABCDEFGH");
        f.Populate_Study_List();

        int nodes = 0;
        for (QTreeWidgetItemIterator it(f.fcTreeView1); *it; ++it, ++nodes)
            QCOMPARE((*it)->toolTip(0), (*it)->text(0));
        QCOMPARE(nodes, 8);
        const QString root = f.fcTreeView1->topLevelItem(0)->toolTip(0);
        QVERIFY(root.contains(QStringLiteral("PATIENT-ID-0123456789-ABCDEFGH")));
        QCOMPARE(f.fcTreeView1->topLevelItem(0)->child(0)->child(0)->toolTip(0), QStringLiteral("SE: 1, CT (2)"));
        // The tree's own hint stays for the rest of the tree.
        QCOMPARE(f.fcTreeView1->toolTip(), QStringLiteral("Double Click to View Selected Case"));
    }

    void left_column_starts_at_its_width_and_widens_by_dragging()
    {
        BrowseViewer v;
        TForm1& f = *v.form;
        auto* splitter = f.findChild<QSplitter*>(QStringLiteral("Splitter_left"));
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        QCOMPARE(splitter->widget(0), static_cast<QWidget*>(f.Panel_left));
        QCOMPARE(splitter->widget(1), static_cast<QWidget*>(f.Panel_images));
        QCOMPARE(f.Panel_left->width(), 185);

        // A larger window gives the room to the images, not to the column.
        f.resize(1400, 1000);
        QCoreApplication::processEvents();
        QCOMPARE(f.Panel_left->width(), 185);
        const int images = f.Panel_images->width();

        // Dragging the column's edge 120 pixels to the right widens it by that.
        QSplitterHandle* edge = splitter->handle(1);
        const QPoint grip = edge->mapToGlobal(edge->rect().center());
        send_mouse(edge, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        send_mouse(edge, QEvent::MouseMove, grip + QPoint(60, 0), Qt::LeftButton);
        send_mouse(edge, QEvent::MouseMove, grip + QPoint(120, 0), Qt::LeftButton);
        send_mouse(edge, QEvent::MouseButtonRelease, grip + QPoint(120, 0), Qt::NoButton);
        QCoreApplication::processEvents();
        QCOMPARE(f.Panel_left->width(), 185 + 120);
        QCOMPARE(f.Panel_images->width(), images - 120);
        // The tree follows the column.
        QVERIFY(f.fcTreeView1->width() > 185);
    }
};

QTEST_MAIN(TestToolIcons)
#include "tst_tool_icons.moc"
