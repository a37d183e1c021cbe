// Text annotations and the colour menu on the main window, driven with Qt's
// mouse and key events: a text box dragged open, two lines typed, a click
// outside stores them; a double click opens them again and a single click
// does not; the colour menu recolours the text of the object pressed, on
// its text box or on one of its points; and "Clear Selected Measurements" pressed while the
// editor is open leaves the other annotations' texts alone.
#include "imaging/tcolor.h"
#include "tests/viewer_test_form.h"
#include "viewer/annotation_editor.h"
#include "viewer/operation_codes.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using zv_test::ViewerForm;
namespace tool = zv::tool;

namespace {

const QString kHint = QStringLiteral("Please enter Text then click outside");
constexpr int32_t kRed = 0x0000FF;  // 0x00BBGGRR

// A double click as the window system reports one: press, release, the
// double-click event for the second press, release.
void double_click(QWidget* w, QPoint p)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
}

// A shown main window with a dark 200 x 200 picture in viewport 0 at 100 %,
// active and focused, so focus moves as a user's clicks move it.
struct AnnotationForm {
    ViewerForm v;
    AnnotationForm()
    {
        v.put(0, zv_test::grey8(200, 200, [](int, int) { return 20; }));
        v.f().activateWindow();
        (void)QTest::qWaitForWindowActive(&v.f());
        draw_font.size = 12;
        draw_font.color = 0xFF00FF;  // magenta
        draw_font.bold = false;
        draw_font.italic = false;
        transparent_back = true;
    }
    TForm1& f() { return v.f(); }
    zv::ImageControl* im() { return v.image(0); }
    QPoint client(QPoint bitmap) { return im()->BitmapToClient(bitmap); }
    QVector<TDrawing_Objects>& list(int n = 0) { return f().drawing_objects[size_t(n)]; }

    // Draws a text box with the text tool from bitmap a to b; the editor opens.
    void draw_text_box(QPoint a, QPoint b)
    {
        f().Ann_Write_Text_actExecute(&f());
        zv_test::drag_via_middle(im(), client(a), client(b));
    }
    void type_lines(const QStringList& lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(f().AnnMemo, Qt::Key_Return);
            QTest::keyClicks(f().AnnMemo, lines[i]);
        }
    }
    // A click on the picture beside every object.
    void click_outside() { QTest::mouseClick(im(), Qt::LeftButton, Qt::NoModifier, client(QPoint(190, 190))); }
};

// Pixels of colour inside the client rectangle of viewport im as it shows.
int shown_pixels(zv::ImageControl* im, QRgb colour, const QRect& area)
{
    return zv_test::count_pixels(im->grab().toImage().convertToFormat(QImage::Format_RGB32), colour, area);
}

}  // namespace

class TestAnnotations : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { zv::DialogSeam::clear_hooks(); }

    // Far in and far out, the editor writes at a readable size, the one the
    // stored lines are then shown at: 12 points are 16 pixels at 100 %, but
    // no more than 28 at 703 % and no less than 9 at 22 %. The box, drawn
    // small at that zoom, shows the whole of what was typed.
    void editor_text_readable_at_any_zoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("pixels");
        QTest::newRow("703 %") << 703 << 28;
        QTest::newRow("22 %") << 22 << 9;
    }
    void editor_text_readable_at_any_zoom()
    {
        QFETCH(int, zoom);
        QFETCH(int, pixels);
        AnnotationForm a;
        TForm1& f = a.f();
        f.Set_Zoom(a.im(), zoom, false);
        const QPoint centre = a.im()->ClientToBitmap(a.im()->rect().center());
        const QPoint corner = centre - QPoint(zoom > 100 ? 8 : 40, zoom > 100 ? 4 : 20);
        a.draw_text_box(corner, centre);
        QVERIFY(f.AnnMemo->isVisible());
        QCOMPARE(f.AnnMemo->font().pixelSize(), pixels);
        a.type_lines({QStringLiteral("liver"), QStringLiteral("lesion")});
        QTest::mouseClick(a.im(), Qt::LeftButton, Qt::NoModifier, a.im()->rect().bottomRight() - QPoint(5, 5));
        QVERIFY(!f.AnnMemo->isVisible());
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"liver", "lesion"}));

        // The lines show whole: as many pixels of them as when drawn with
        // the same font where nothing cuts them.
        const QRgb magenta = zv::tcolor_to_qrgb(0xFF00FF);
        QImage whole(400, 200, QImage::Format_RGB32);
        whole.fill(Qt::black);
        {
            QPainter p(&whole);
            p.setFont(f.AnnMemo->font());
            p.setPen(QColor::fromRgb(magenta));
            const QFontMetrics m(f.AnnMemo->font());
            p.drawText(QPoint(10, 10 + m.ascent()), QStringLiteral("liver"));
            p.drawText(QPoint(10, 10 + m.height() + m.ascent()), QStringLiteral("lesion"));
        }
        const int shown = shown_pixels(a.im(), magenta, a.im()->rect());
        QVERIFY(shown > 0);
        QCOMPARE(shown, zv_test::count_pixels(whole, magenta, whole.rect()));
    }

    // Dragging a box with the text tool opens the editor over it with the
    // hint selected; typing replaces the hint, and a click outside stores the
    // two lines, hides the editor and shows the lines in the box.
    void drag_a_box_type_two_lines_click_outside()
    {
        AnnotationForm a;
        TForm1& f = a.f();
        a.draw_text_box(QPoint(100, 90), QPoint(30, 40));  // drawn up and to the left

        QCOMPARE(a.list().size(), 1);
        const TDrawing_Objects& o = a.list()[0];
        QCOMPARE(o.kind, tool::kText);
        // The box is normalised, its text anchored at its top-left corner.
        QCOMPARE(QRect(QPoint(o.x1, o.y1), QPoint(o.x2, o.y2)), QRect(QPoint(30, 40), QPoint(100, 90)));
        QCOMPARE(QPoint(o.text_x, o.text_y), QPoint(30, 40));
        QCOMPARE(f.tool_mode, tool::kSelect);
        QVERIFY(f.AnnMemo->isVisible());
        QCOMPARE(f.AnnMemo->parentWidget(), static_cast<QWidget*>(a.im()));
        QCOMPARE(f.AnnMemo->geometry(), QRect(a.client(QPoint(30, 40)), QSize(70, 50)));
        QCOMPARE(f.AnnMemo->toPlainText(), kHint);
        QCOMPARE(f.AnnMemo->textCursor().selectedText(), kHint);
        QCOMPARE(f.AnnMemo->font().pixelSize(), 16);  // 12 points at 100 %
        QVERIFY(f.AnnMemo->hasFocus());

        a.type_lines({QStringLiteral("first"), QStringLiteral("second")});
        QVERIFY(!a.list()[0].lines);  // nothing stored while the editor is open
        a.click_outside();

        QVERIFY(!f.AnnMemo->isVisible());
        QCOMPARE(a.list().size(), 1);
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"first", "second"}));
        QCOMPARE(a.list()[0].text, QStringLiteral("first\nsecond\n"));
        // The lines show in the box, in the annotation colour, and nowhere else.
        const QRgb magenta = zv::tcolor_to_qrgb(0xFF00FF);
        const QRect box(a.client(QPoint(30, 40)), QSize(70, 50));
        QVERIFY(shown_pixels(a.im(), magenta, box) > 20);
        QCOMPARE(shown_pixels(a.im(), magenta, a.im()->rect()), shown_pixels(a.im(), magenta, box));
    }

    // A double click on the annotation opens the editor again with its lines,
    // all selected; what is typed replaces them at the next click outside. A
    // single click only grabs it: the editor stays hidden, the lines stay.
    void grab_again()
    {
        AnnotationForm a;
        TForm1& f = a.f();
        a.draw_text_box(QPoint(30, 40), QPoint(100, 90));
        a.type_lines({QStringLiteral("first"), QStringLiteral("second")});
        a.click_outside();
        QVERIFY(!f.AnnMemo->isVisible());

        const QPoint inside = a.client(QPoint(60, 60));
        QTest::mouseClick(a.im(), Qt::LeftButton, Qt::NoModifier, inside);
        QVERIFY(!f.AnnMemo->isVisible());
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"first", "second"}));
        QCOMPARE(f.tool_mode, tool::kSelect);

        double_click(a.im(), inside);
        QVERIFY(f.AnnMemo->isVisible());
        QCOMPARE(f.AnnMemo->toPlainText(), QStringLiteral("first\nsecond"));
        QCOMPARE(f.AnnMemo->textCursor().selectedText(), QStringLiteral("first") + QChar(QChar::ParagraphSeparator) +
                                                            QStringLiteral("second"));
        QVERIFY(!f.text_edit_pending);

        a.type_lines({QStringLiteral("only")});
        a.click_outside();
        QVERIFY(!f.AnnMemo->isVisible());
        QCOMPARE(a.list().size(), 1);
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"only"}));
        QCOMPARE(a.list()[0].text, QStringLiteral("only\n"));
    }

    // A pop-up taking the focus from the editor (its own context menu) does
    // not leave it; the editor stays open with what was typed.
    void a_popup_does_not_leave_the_editor()
    {
        AnnotationForm a;
        TForm1& f = a.f();
        a.draw_text_box(QPoint(30, 40), QPoint(100, 90));
        a.type_lines({QStringLiteral("kept")});
        QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(f.AnnMemo, &out);
        QVERIFY(f.AnnMemo->isVisible());
        QVERIFY(!a.list()[0].lines);
        a.click_outside();
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"kept"}));
    }

    // The colour menu recolours the text of the object under the right
    // press, on its text box or on one of its points, when the colour was
    // confirmed; it works for measurements as for annotations.
    void colour_menu_target_rule_data()
    {
        QTest::addColumn<QPoint>("pressed");  // bitmap point of the right press
        QTest::addColumn<QString>("item");    // "back" or "font"
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int32_t>("back_color");
        QTest::addColumn<int32_t>("font_color");
        QTest::addColumn<bool>("picker_opened");
        QTest::newRow("text box, background") << QPoint(110, 110) << "back" << true << kRed << int32_t(0xFF00FF) << true;
        QTest::newRow("text box, font") << QPoint(110, 110) << "font" << true << int32_t(-1) << kRed << true;
        QTest::newRow("text box, cancelled") << QPoint(110, 110) << "back" << false << int32_t(-1) << int32_t(0xFF00FF)
                                             << true;
        QTest::newRow("first point, background") << QPoint(20, 20) << "back" << true << kRed << int32_t(0xFF00FF)
                                                 << true;
        QTest::newRow("second point, font") << QPoint(60, 60) << "font" << true << int32_t(-1) << kRed << true;
    }
    void colour_menu_target_rule()
    {
        QFETCH(QPoint, pressed);
        QFETCH(QString, item);
        QFETCH(bool, confirmed);
        QFETCH(int32_t, back_color);
        QFETCH(int32_t, font_color);
        QFETCH(bool, picker_opened);

        AnnotationForm a;
        TForm1& f = a.f();
        TDrawing_Objects o;
        o.kind = tool::kRectangleMeasure;
        o.x1 = o.y1 = 20;
        o.x2 = o.y2 = 60;
        o.x3 = o.y3 = -1000;
        o.text_x = o.text_y = 100;  // its text box: [100, 140) x [100, 140)
        o.text = QStringLiteral("A: 1600.0 mm2");
        o.font_color = 0xFF00FF;
        o.back_color = -1;
        a.list() << o;

        bool opened = false;
        zv::DialogSeam::set_menu_hook([&](QMenu& menu, const QPoint&) -> QAction* {
            if (&menu != f.PopupMenu1)
                return nullptr;
            return item == "back" ? f.ChangeBackgroundColor1 : f.ChangeFontColor1;
        });
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            auto* picker = qobject_cast<QColorDialog*>(&d);
            if (!picker)
                return int(QDialog::Rejected);
            opened = true;
            picker->setCurrentColor(QColor(255, 0, 0));
            return int(confirmed ? QDialog::Accepted : QDialog::Rejected);
        });
        QTest::mouseClick(a.im(), Qt::RightButton, Qt::NoModifier, a.client(pressed));

        QCOMPARE(opened, picker_opened);
        QCOMPARE(a.list()[0].back_color, back_color);
        QCOMPARE(a.list()[0].font_color, font_color);
        // What the radiologist sees: an opaque red field behind the value text.
        const QRect caption(a.client(QPoint(100, 100)), QSize(40, 14));
        const int red = shown_pixels(a.im(), qRgb(255, 0, 0), caption);
        if (back_color == kRed)
            QVERIFY(red > 200);
        else if (font_color != kRed)
            QCOMPARE(red, 0);
    }

    // Each item of the colour menu opens the colour dialog at the colour the
    // object's text has now, not at the colour chosen last: the text's own
    // colour, its background's, or for a background still transparent the
    // annotation background colour that an opaque one starts from.
    void colour_menu_opens_at_the_colour_in_use_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int32_t>("back_color");  // the object's; -1 transparent
        QTest::addColumn<QColor>("opened_at");
        QTest::newRow("font") << "font" << int32_t(-1) << QColor(0x30, 0x20, 0x10);
        QTest::newRow("opaque background") << "back" << int32_t(0x00405060) << QColor(0x60, 0x50, 0x40);
        QTest::newRow("transparent background") << "back" << int32_t(-1) << QColor(0x03, 0x02, 0x01);
    }
    void colour_menu_opens_at_the_colour_in_use()
    {
        QFETCH(QString, item);
        QFETCH(int32_t, back_color);
        QFETCH(QColor, opened_at);
        AnnotationForm a;
        TForm1& f = a.f();
        draw_font.back_color = 0x00010203;
        TDrawing_Objects o;
        o.kind = tool::kText;
        o.x1 = o.y1 = 20;
        o.x2 = o.y2 = 60;
        o.x3 = o.y3 = -1000;
        o.text_x = o.text_y = 20;
        o.font_color = 0x00102030;
        o.back_color = back_color;
        a.list() << o;

        zv::DialogSeam::set_menu_hook([&](QMenu& menu, const QPoint&) -> QAction* {
            if (&menu != f.PopupMenu1)
                return nullptr;
            return item == "back" ? f.ChangeBackgroundColor1 : f.ChangeFontColor1;
        });
        QList<QColor> opened;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            auto* picker = qobject_cast<QColorDialog*>(&d);
            if (!picker)
                return int(QDialog::Rejected);
            opened << picker->currentColor();
            // Another colour chosen, and then cancelled: the object keeps its colours.
            picker->setCurrentColor(QColor(0, 255, 0));
            return int(QDialog::Rejected);
        });
        // Twice: the second opening does not start from the first one's choice.
        for (int k = 0; k < 2; ++k)
            QTest::mouseClick(a.im(), Qt::RightButton, Qt::NoModifier, a.client(QPoint(40, 40)));
        QCOMPARE(opened, (QList<QColor>{opened_at, opened_at}));
        QCOMPARE(a.list()[0].font_color, int32_t(0x00102030));
        QCOMPARE(a.list()[0].back_color, back_color);
    }

    // With two viewports shown, a right press on an object of viewport 1
    // while viewport 0 is active recolours that object, not the object with
    // the same index in the active viewport (whose text box an earlier right
    // press had found).
    void colour_menu_on_a_viewport_that_is_not_active()
    {
        AnnotationForm a;
        TForm1& f = a.f();
        f.View_Two_Images_Horizontally_ActExecute(&f);
        a.v.put(1, zv_test::grey8(200, 200, [](int, int) { return 20; }));
        f.Activate_Viewport(0);
        TDrawing_Objects o;
        o.kind = tool::kRectangle;
        o.x1 = o.y1 = 20;
        o.x2 = o.y2 = 60;
        o.text_x = o.text_y = 100;
        o.font_color = 0xFF00FF;
        a.list(0) << o;
        a.list(1) << o;

        QAction* choice = nullptr;
        zv::DialogSeam::set_menu_hook([&](QMenu& menu, const QPoint&) { return &menu == f.PopupMenu1 ? choice : nullptr; });
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* picker = qobject_cast<QColorDialog*>(&d))
                picker->setCurrentColor(QColor(255, 0, 0));
            return int(QDialog::Accepted);
        });
        // A right click on viewport 0's text box, choosing nothing, leaves its handle at the text box.
        QTest::mouseClick(a.im(), Qt::RightButton, Qt::NoModifier, a.client(QPoint(110, 110)));
        QCOMPARE(a.list(0)[0].handle, zv::handle::kTextBox);

        choice = f.ChangeFontColor1;
        zv::ImageControl* second = a.v.image(1);
        QTest::mouseClick(second, Qt::RightButton, Qt::NoModifier, second->BitmapToClient(QPoint(110, 110)));
        QCOMPARE(f.image_forms.active_image, 0);
        QCOMPARE(a.list(1)[0].font_color, kRed);
        QCOMPARE(a.list(0)[0].font_color, int32_t(0xFF00FF));
    }

    // "Clear Selected Measurements" clicked while the editor is open on the
    // first of two annotations: the edited one goes, and the other keeps its
    // own text, also after a click outside.
    void clear_selected_while_editing()
    {
        AnnotationForm a;
        TForm1& f = a.f();
        a.draw_text_box(QPoint(10, 10), QPoint(60, 40));
        a.type_lines({QStringLiteral("first note")});
        a.click_outside();
        a.draw_text_box(QPoint(100, 100), QPoint(160, 140));
        a.type_lines({QStringLiteral("second note")});
        a.click_outside();
        QCOMPARE(a.list().size(), 2);

        double_click(a.im(), a.client(QPoint(30, 25)));
        QVERIFY(f.AnnMemo->isVisible());
        QVERIFY(a.list()[0].selected && !a.list()[1].selected);
        a.type_lines({QStringLiteral("edited")});

        QWidget* button = f.AdvToolBar7->widgetForAction(f.Clear_Selected_Measurements);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!f.AnnMemo->isVisible());
        a.click_outside();

        QCOMPARE(a.list().size(), 1);
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"second note"}));
        QCOMPARE(a.list()[0].text, QStringLiteral("second note\n"));
    }

    // The list changed under an open editor without any click (objects
    // removed by the program): leaving the editor then writes into no other
    // object, and an annotation that only moved up the list still gets its text.
    void list_changed_under_the_editor()
    {
        AnnotationForm a;
        TForm1& f = a.f();
        a.draw_text_box(QPoint(10, 10), QPoint(60, 40));
        a.type_lines({QStringLiteral("first note")});
        a.click_outside();
        a.draw_text_box(QPoint(100, 100), QPoint(160, 140));
        a.type_lines({QStringLiteral("second note")});
        a.click_outside();
        a.draw_text_box(QPoint(100, 10), QPoint(160, 40));
        a.type_lines({QStringLiteral("third")});
        QVERIFY(f.AnnMemo->isVisible());

        // The first annotation goes: the edited one moves from index 2 to 1.
        for (TDrawing_Objects& o : a.list())
            o.selected = 0;
        a.list()[0].selected = 1;
        f.Delete_Selected_Drawing_Objects(a.im());
        a.im()->setFocus(Qt::TabFocusReason);  // the focus leaves the editor without a click
        QVERIFY(!f.AnnMemo->isVisible());
        QCOMPARE(a.list().size(), 2);
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"second note"}));
        QCOMPARE(a.list()[1].lines, std::optional<QStringList>(QStringList{"third"}));

        // The second annotation edited, then taken away: the third moves to
        // its index, and the edited text must not land in it.
        double_click(a.im(), a.client(QPoint(130, 120)));
        QVERIFY(f.AnnMemo->isVisible());
        a.type_lines({QStringLiteral("lost")});
        a.list().removeAt(0);
        a.im()->setFocus(Qt::TabFocusReason);
        QCOMPARE(a.list().size(), 1);
        QCOMPARE(a.list()[0].lines, std::optional<QStringList>(QStringList{"third"}));
        QCOMPARE(a.list()[0].text, QStringLiteral("third\n"));
        QVERIFY(!f.AnnMemo->isVisible());
    }
};

QTEST_MAIN(TestAnnotations)
#include "tst_annotations.moc"
