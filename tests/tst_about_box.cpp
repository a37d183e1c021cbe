// The about box: its texts and version line, its shape, the link labels (which
// open through the dialog seam and copy their address), and closing when
// another window becomes active.
#include "app/about_box.h"
#include "app/global.h"
#include "app/tform1.h"
#include "tests/test_support.h"
#include "tests/viewer_test_form.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using zv::DialogSeam;

namespace {

// A version block whose only string is FileVersion, as the version_line rows need.
zv::VersionBlock block_with_version(const QString& version)
{
    zv::VersionBlock block;
    block.strings.insert("FileVersion", version);
    return block;
}

// Shows the box and makes it the active window, as a user opening it would.
bool show_active(QWidget& w)
{
    w.show();
    w.activateWindow();
    // False when the window never becomes active; every caller checks the result.
    return QTest::qWaitForWindowActive(&w);
}

}  // namespace

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The environment is made before Init_Default_Settings runs, because IsolatedEnv must
        // exist before anything asks for a path.
        env_ = std::make_unique<zv_test::IsolatedEnv>();
        Init_Default_Settings();
    }
    void cleanup()
    {
        // Hooks are cleared first because the tests' lambdas capture their locals by reference.
        // Resetting the environment afterwards puts the saved variables back.
        DialogSeam::clear_hooks();
        env_.reset();
    }

    void texts()
    {
        Tabout_korvantex_form box;
        // Shown before anything is checked, so the texts set by the show handler are in place.
        box.show();
        QCOMPARE(box.Label5->text(), QStringLiteral("Zentavue"));
        QCOMPARE(box.Label5->geometry(), QRect(390, 8, 143, 41));
        QVERIFY(box.Label5->font().bold());
        QVERIFY(box.Label5->font().italic());
        QCOMPARE(box.Label5->font().pixelSize(), 35);
        QCOMPARE(box.Label6->text(), QStringLiteral("Korvantex DICOM Viewer"));
        QCOMPARE(box.software_version1->text(), QStringLiteral("Ver 2008"));
        QCOMPARE(box.Label4->text(), QStringLiteral("Sales E-mail : "));
        QCOMPARE(box.Label1->text(), QStringLiteral("Support E-mail :"));
        QVERIFY(box.Memo1->isReadOnly());
        QCOMPARE(box.Memo1->focusPolicy(), Qt::NoFocus);
        QVERIFY(!box.Memo1->toPlainText().isEmpty());
        QCOMPARE(box.SpeedButton1->toolTip(), QStringLiteral("Close"));
        // Every label lies inside the window's shape, where it can be seen.
        for (QLabel* label : box.findChildren<QLabel*>())
            QVERIFY2(box.mask().contains(label->geometry()), qPrintable(label->objectName()));
        // The two contact lines: no text runs into the next one.
        const QList<QLabel*> contact = {box.Label4, box.Label1, box.RaylightURLLabel4, box.RaylightURLLabel1,
                                        box.RaylightURLLabel3};
        // Every pair is compared in both orders; a label is only skipped against itself.
        for (QLabel* label : contact)
            for (QLabel* other : contact)
                QVERIFY2(label == other || !label->geometry().intersects(other->geometry()),
                         qPrintable(label->objectName() + " over " + other->objectName()));
    }

    // Each contact line leaves a visible gap, at least a blank of its font,
    // after every text: a caption never runs into its link, nor one link into
    // the next.
    void contact_lines_keep_their_gaps_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("sales caption, sales address") << "Label4" << "RaylightURLLabel4";
        QTest::newRow("support caption, support address") << "Label1" << "RaylightURLLabel1";
        QTest::newRow("support address, web address") << "RaylightURLLabel1" << "RaylightURLLabel3";
    }
    void contact_lines_keep_their_gaps()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        Tabout_korvantex_form box;
        box.show();
        const auto* a = box.findChild<QLabel*>(left);
        const auto* b = box.findChild<QLabel*>(right);
        QVERIFY(a && b);
        QCOMPARE(a->y(), b->y());
        // Where the drawn texts end and begin, blanks at the end not counted.
        const int a_end = a->x() + a->contentsRect().left() + a->fontMetrics().horizontalAdvance(a->text().trimmed());
        const int b_start = b->x() + b->contentsRect().left();
        // The gap required between the texts is one space wide, measured in the left label's font.
        const int blank = a->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        QVERIFY2(b_start - a_end >= blank,
                 qPrintable(QStringLiteral("\"%1\" ends at %2, \"%3\" starts at %4, a blank is %5 wide")
                                .arg(a->text(), QString::number(a_end), b->text(), QString::number(b_start))
                                .arg(blank)));
        // And the line still ends inside the window, left of the close button.
        QVERIFY(box.mask().contains(b->geometry()));
        // Here the right label's whole text is measured untrimmed, and it must end before the
        // close button's left edge.
        QVERIFY(b->x() + b->contentsRect().left() + b->fontMetrics().horizontalAdvance(b->text()) <
                box.SpeedButton1->x());
    }

    void shows_a_changed_version_text()
    {
        // The global is set before the box is built and shown, which is when its text is taken.
        software_version = QStringLiteral("Ver 2009 beta");
        Tabout_korvantex_form box;
        box.show();
        QCOMPARE(box.software_version1->text(), QStringLiteral("Ver 2009 beta"));
    }

    // The show handler fills the version text and centres the box at the
    // first show only: shown again after a hide, the box keeps its text and
    // the place the user moved it to.
    void show_handler_runs_at_the_first_show_only()
    {
        software_version = QStringLiteral("Ver 2009");
        Tabout_korvantex_form box;
        box.show();
        QCOMPARE(box.software_version1->text(), QStringLiteral("Ver 2009"));
        // The first show centred the box. The offset of 17, 11 lets a kept position be told apart
        // from a second centring.
        const QPoint centred = box.pos();
        const QPoint moved = centred + QPoint(17, 11);
        box.move(moved);
        box.hide();
        // Changed while the box is hidden: if the show handler ran again, the box would show "Ver
        // 2010".
        software_version = QStringLiteral("Ver 2010");
        box.show();
        QCOMPARE(box.software_version1->text(), QStringLiteral("Ver 2009"));
        QCOMPARE(box.pos(), moved);
    }

    void window_shape()
    {
        Tabout_korvantex_form box;
        // Checked without showing the box; size, flags and mask are already set after
        // construction.
        QCOMPARE(box.size(), QSize(550, 400));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        const QRegion shape = box.mask();
        QVERIFY(!shape.isEmpty());
        QVERIFY(shape.contains(QPoint(275, 200)));
        // All four corner pixels lie outside the mask, so the window is not a plain rectangle.
        for (QPoint corner : {QPoint(0, 0), QPoint(549, 0), QPoint(0, 399), QPoint(549, 399)})
            QVERIFY2(!shape.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        QVERIFY(shape.contains(box.SpeedButton1->geometry()));
    }

    void version_line_data()
    {
        // The optional lets a row describe a box built with no version block at all.
        QTest::addColumn<std::optional<zv::VersionBlock>>("block");
        QTest::addColumn<QString>("shown");
        const QString na = zv::kInfoNotAvailable;
        QTest::newRow("7.0.0.0") << std::optional(block_with_version("7.0.0.0")) << "7.0.0.0";
        // The expected lines are the box's mapping of the FileVersion string: "2.0" becomes
        // "2...0" and commas become dots. With no block, each of the four parts is
        // kInfoNotAvailable.
        QTest::newRow("2.0") << std::optional(block_with_version("2.0")) << "2...0";
        QTest::newRow("7,0,0,1") << std::optional(block_with_version("7,0,0,1")) << "7.0.0.1";
        QTest::newRow("no version block") << std::optional<zv::VersionBlock>() << (na + "." + na + "." + na + "." + na);
    }
    void version_line()
    {
        QFETCH(std::optional<zv::VersionBlock>, block);
        // The block goes to the constructor and Label8 is read without a show, so the line must
        // already be set once construction ends.
        Tabout_korvantex_form box(nullptr, block);
        QTEST(box.Label8->text(), "shown");
    }

    void links_open_through_the_seam_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("sales") << "RaylightURLLabel4" << "sales@korvantex.com"
                               << QUrl("mailto:sales@korvantex.com");
        QTest::newRow("support") << "RaylightURLLabel1" << "support@korvantex.com"
                                 << QUrl("mailto:support@korvantex.com");
        QTest::newRow("web") << "RaylightURLLabel3" << "www.korvantex.com" << QUrl("http://www.korvantex.com");
    }
    void links_open_through_the_seam()
    {
        QFETCH(QString, label);
        QFETCH(QUrl, url);
        QList<QUrl> opened;
        // The hook records each URL instead of opening it and reports success; cleanup removes it.
        DialogSeam::set_link_hook([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        Tabout_korvantex_form box;
        box.show();
        auto* link = box.findChild<TRaylightURLLabel*>(label);
        QVERIFY(link);
        QTEST(link->text(), "caption");
        QVERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        // The click lands 2 pixels in from the left at half the label's height, on the start of
        // its text.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
        QCOMPARE(opened, QList<QUrl>{url});
        // A right click opens nothing.
        QTest::mouseClick(link, Qt::RightButton, {}, QPoint(2, link->height() / 2));
        QCOMPARE(opened.size(), 1);
    }

    void copy_link_location()
    {
        QStringList offered;
        // The hook records the text of every action in the label's menu and returns the copy
        // action as the user's choice, or null if none is offered.
        DialogSeam::set_menu_hook([&offered](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                offered << a->text();
                if (a->text() == QStringLiteral("Copy Link Location"))
                    chosen = a;
            }
            return chosen;
        });
        bool opened = false;
        // Records whether anything was opened; choosing the copy action must not open the link.
        DialogSeam::set_link_hook([&opened](const QUrl&) { return opened = true; });
        Tabout_korvantex_form box;
        box.show();
        // The clipboard is seeded with other text so that the comparison below proves a copy
        // happened.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        // The context-menu event is sent straight to the web label, at local point 2,2 and the
        // matching global point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), box.RaylightURLLabel3->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box.RaylightURLLabel3, &event);
        QCOMPARE(offered, QStringList{QStringLiteral("Copy Link Location")});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.korvantex.com"));
        QVERIFY(!opened);
    }

    void closes_when_another_window_becomes_active()
    {
        Tabout_korvantex_form box;
        QVERIFY(show_active(box));
        // A short wait lets pending events arrive, so a box that closed on its own would fail the
        // next check.
        QTest::qWait(50);
        QVERIFY(box.isVisible());
        QWidget other;
        other.resize(200, 100);
        QVERIFY(show_active(other));
        // Polls, because the box hides only after the activation change has been delivered.
        QTRY_VERIFY(!box.isVisible());
    }

    void close_button_closes()
    {
        Tabout_korvantex_form box;
        QVERIFY(show_active(box));
        box.SpeedButton1->click();
        QVERIFY(!box.isVisible());
    }

    // The action makes a new box each time and runs it modally; the box ends
    // its modal run as soon as the user turns to another window.
    void action_shows_a_new_box_that_deactivation_closes()
    {
        zv_test::ViewerForm v;
        QList<const QDialog*> boxes;
        bool closed_by_deactivation = false;
        QWidget other;
        other.resize(200, 100);
        // Runs in place of the dialog's modal loop. For the about box it makes the box active,
        // activates the other window, waits for the box to hide and returns its result. Any other
        // dialog gets 0, and a failed activation gets -1.
        DialogSeam::set_modal_hook([&](QDialog& d) {
            auto* box = qobject_cast<Tabout_korvantex_form*>(&d);
            if (!box)
                return 0;
            boxes << box;
            if (!show_active(*box))
                return -1;
            if (!show_active(other))
                return -1;
            // qWaitFor returns false when its timeout passes with the box still visible.
            closed_by_deactivation = QTest::qWaitFor([box] { return !box->isVisible(); });
            return box->result();
        });
        // The action is run twice; the hook sees two boxes, so each run built and ran its own.
        v.f().About_Korvantex_ActExecute(nullptr);
        QVERIFY(closed_by_deactivation);
        v.f().About_Korvantex_ActExecute(nullptr);
        QCOMPARE(boxes.size(), 2);
    }

private:
    std::unique_ptr<zv_test::IsolatedEnv> env_;
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, with init
// before it and cleanup after it.
QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
