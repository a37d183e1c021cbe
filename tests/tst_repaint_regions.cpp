// Repaints of a changed picture alone: the background around the picture is
// refilled only where the overlay left marks on it, and only the picture and
// those marks are put on the screen. What is shown must be what a composition
// from nothing shows.
#include "imaging/row_bands.h"
#include "imaging/screen_blit.h"
#include "imaging/screen_marks.h"
#include "tests/bitmap_fixtures.h"
#include "widgets/image_control.h"
#include "test_support.h"

#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <numeric>
#include <vector>

using zv::ImageControl;

namespace {

using Rects = std::vector<QRect>;

constexpr QRgb kBack = qRgb(0, 0, 80);

// One state of a viewport: its window and where its overlay draws.
struct Step {
    int low = 0;
    int high = 4000;
    Rects marks;
    QString text;  // drawn at the first mark's top-left, when given
};

// A control of 60 x 30 with a 20 x 20 picture in its middle, a two-ring
// frame and an overlay drawing what `step` asks.
void set_up(ImageControl& c, const Step*& step)
{
    c.resize(60, 30);
    c.SetCenterImage(true);
    c.SetBackColor(0x500000);  // 0x00BBGGRR: the blue of kBack
    c.SetFrameColor(0x00A0FF);
    c.SetFrameThickness(2);
    c.SetBitmap(zv_test::gray16(20, 20, 12, false, {100, 4000, 2000, 700, 3100}));
    QObject::connect(&c, &ImageControl::OnPaint, &c, [&step](QPainter* p) {
        for (const QRect& r : step->marks)
            p->fillRect(r, QColor(250, 250, 0));
        if (!step->text.isEmpty() && !step->marks.empty()) {
            p->setPen(Qt::white);
            p->drawText(step->marks.front().topLeft() + QPoint(0, 8), step->text);
        }
    });
}

QImage shown(ImageControl& c) { return c.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class TestRepaintRegions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { env_ = std::make_unique<zv_test::IsolatedEnv>(); }
    void marks_found_data();
    void marks_found();
    void marks_refilled();
    void kept_background_shows_a_fresh_composition();
    void changed_part();
    void composed_together();
    void rows_copied_data();
    void rows_copied();
    void copied_to_its_place_in_the_window();

private:
    std::unique_ptr<zv_test::IsolatedEnv> env_;
};

void TestRepaintRegions::marks_found_data()
{
    QTest::addColumn<Rects>("drawn");
    QTest::addColumn<Rects>("found");
    // The screen is 40 x 20, the area 2..37 x 2..17, the covered part 15..24 x 5..14.
    QTest::newRow("none") << Rects{} << Rects{};
    QTest::newRow("inside the covered part only") << Rects{{16, 6, 5, 5}} << Rects{};
    QTest::newRow("outside the area only") << Rects{{0, 0, 40, 2}, {0, 0, 2, 20}} << Rects{};
    QTest::newRow("left of the covered part") << Rects{{3, 7, 4, 2}, {10, 12, 1, 1}} << Rects{{3, 7, 8, 6}};
    QTest::newRow("above and beside") << Rects{{20, 3, 3, 1}, {30, 9, 2, 2}}
                                      << Rects{{20, 3, 3, 1}, {30, 9, 2, 2}};
    QTest::newRow("across the covered part") << Rects{{10, 10, 20, 1}} << Rects{{10, 10, 5, 1}, {25, 10, 5, 1}};
    QTest::newRow("across the area's edge") << Rects{{0, 16, 8, 4}} << Rects{{2, 16, 6, 2}};
    // Texts at the top and at the bottom of one side are two rectangles, not
    // one over the empty rows between them; lines close together are one.
    QTest::newRow("blocks far apart on one side") << Rects{{3, 5, 2, 1}, {6, 14, 3, 1}}
                                                  << Rects{{3, 5, 2, 1}, {6, 14, 3, 1}};
    QTest::newRow("blocks close together on one side") << Rects{{3, 5, 2, 1}, {6, 13, 3, 1}} << Rects{{3, 5, 6, 9}};
}

void TestRepaintRegions::marks_found()
{
    QFETCH(Rects, drawn);
    QFETCH(Rects, found);
    QImage screen(40, 20, QImage::Format_RGB32);
    screen.fill(kBack);
    {
        QPainter p(&screen);
        for (const QRect& r : drawn)
            p.fillRect(r, Qt::red);
    }
    const QRegion want = std::accumulate(found.begin(), found.end(), QRegion());
    const Rects got = zv::marks_outside(screen, QRect(2, 2, 36, 16), QRect(15, 5, 10, 10), kBack);
    QCOMPARE(std::accumulate(got.begin(), got.end(), QRegion()), want);
    QCOMPARE(got.size(), found.size());
    // Every mark found is the smallest around what lies in its band.
    for (const QRect& m : got) {
        bool on_top = false, on_bottom = false, on_left = false, on_right = false;
        for (int x = m.left(); x <= m.right(); ++x) {
            on_top |= screen.pixel(x, m.top()) != kBack;
            on_bottom |= screen.pixel(x, m.bottom()) != kBack;
        }
        for (int y = m.top(); y <= m.bottom(); ++y) {
            on_left |= screen.pixel(m.left(), y) != kBack;
            on_right |= screen.pixel(m.right(), y) != kBack;
        }
        QVERIFY(on_top && on_bottom && on_left && on_right);
    }
}

void TestRepaintRegions::marks_refilled()
{
    QImage screen(12, 6, QImage::Format_RGB32);
    screen.fill(Qt::red);
    zv::fill_screen_rects(screen, {{1, 1, 3, 2}, {10, 4, 5, 5}}, kBack);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const bool filled = QRect(1, 1, 3, 2).contains(x, y) || QRect(10, 4, 2, 2).contains(x, y);
            QCOMPARE(screen.pixel(x, y), filled ? (0xFF000000u | kBack) : qRgb(255, 0, 0));
        }
}

void TestRepaintRegions::kept_background_shows_a_fresh_composition()
{
    // One control is composed step after step as a window drag composes it;
    // at each step a new control composes the same state from nothing. Both
    // show the same pixels: marks moved, grown, gone, on the picture, across
    // the frame.
    const std::vector<Step> steps = {
        {0, 4000, {{4, 4, 10, 6}}, {}},
        {100, 3000, {{44, 20, 8, 3}}, {}},                   // from the left to the right
        {200, 2500, {{44, 18, 12, 5}, {3, 3, 2, 2}}, "W"},  // grown, with text
        {300, 2200, {}, {}},                                 // gone
        {50, 3900, {{25, 10, 5, 5}}, {}},                    // on the picture only
        {60, 3800, {{0, 0, 60, 2}, {10, 12, 40, 3}}, "L 40"},  // on the frame and across the picture
        {70, 3700, {{5, 20, 6, 4}}, {}},
    };
    const Step* now = &steps.front();
    ImageControl kept;
    set_up(kept, now);
    kept.show();
    QVERIFY(QTest::qWaitForWindowExposed(&kept));
    QTest::qWait(20);
    // As the dispatcher does: changes held, then composed and repainted at once.
    kept.SetAutoRepaint(false);
    for (size_t i = 0; i < steps.size(); ++i) {
        now = &steps[i];
        zv_test::apply_window(kept, now->low, now->high);
        const QRegion changed = kept.compose_now();
        QVERIFY(!changed.isEmpty());
        kept.repaint(changed);
        const Step* same = now;
        ImageControl fresh;
        set_up(fresh, same);
        zv_test::apply_window(fresh, now->low, now->high);
        const QImage want = shown(fresh);
        QCOMPARE(shown(kept), want);
        // What reached the window: the parts not repainted are still right.
        const QImage on_screen =
            kept.screen()->grabWindow(kept.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(on_screen.copy(kept.rect()), want);
    }
}

void TestRepaintRegions::changed_part()
{
    // After a composition of its own, a change of the window alone names the
    // picture and the old and new marks, not the rest of the background; a
    // change of the frame names the whole control.
    Step step{0, 4000, {{3, 4, 6, 3}}, {}};
    const Step* now = &step;
    ImageControl c;
    set_up(c, now);
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    const QRect picture(20, 5, 20, 20);
    QTest::qWait(20);
    // The paint on showing filled the background whole and looked for no
    // marks: the first composition of its own names the whole control.
    QCOMPARE(c.compose_now(), QRegion(c.rect()));
    QCOMPARE(c.compose_now(), QRegion(picture) + QRect(3, 4, 6, 3));

    step = {10, 3000, {{50, 22, 4, 4}}, {}};
    zv_test::apply_window(c, step.low, step.high);
    const QRegion changed = c.compose_now();
    QCOMPARE(changed, QRegion(picture) + QRect(3, 4, 6, 3) + QRect(50, 22, 4, 4));

    c.SetFrameColor(0x0000FF);
    QCOMPARE(c.compose_now(), QRegion(c.rect()));
    QCOMPARE(c.compose_now(), QRegion(picture) + QRect(50, 22, 4, 4));
}

void TestRepaintRegions::composed_together()
{
    // Several controls composed at once, their pictures side by side on the
    // row pool, show what each composed from nothing shows; a hidden one is
    // left for its next paint.
    Step a{0, 4000, {{3, 4, 6, 3}}, {}}, b{500, 1500, {{45, 20, 9, 2}}, "B"};
    const Step* now_a = &a;
    const Step* now_b = &b;
    ImageControl one, two, hidden;
    set_up(one, now_a);
    set_up(two, now_b);
    set_up(hidden, now_b);
    one.show();
    two.show();
    QVERIFY(QTest::qWaitForWindowExposed(&one));
    QVERIFY(QTest::qWaitForWindowExposed(&two));
    QTest::qWait(20);
    one.SetAutoRepaint(false);
    two.SetAutoRepaint(false);
    for (int i = 0; i < 3; ++i) {
        a = {100 * i, 3000 + 100 * i, {{3 + 10 * i, 4, 6, 3}}, {}};
        b = {200 * i, 2000 - 100 * i, {{45, 20 - 5 * i, 9, 2}}, "B"};
        zv_test::apply_window(one, a.low, a.high);
        zv_test::apply_window(two, b.low, b.high);
        const std::vector<QRegion> changed = ImageControl::compose_together({&one, &hidden, &two});
        QCOMPARE(changed.size(), size_t(3));
        QVERIFY(!changed[0].isEmpty());
        QVERIFY(changed[1].isEmpty());
        QVERIFY(!changed[2].isEmpty());
        const Step* same_a = &a;
        const Step* same_b = &b;
        ImageControl fresh_a, fresh_b;
        set_up(fresh_a, same_a);
        set_up(fresh_b, same_b);
        zv_test::apply_window(fresh_a, a.low, a.high);
        zv_test::apply_window(fresh_b, b.low, b.high);
        one.repaint(changed[0]);
        two.repaint(changed[2]);
        for (ImageControl* c : {&one, &two}) {
            const QImage want = shown(c == &one ? fresh_a : fresh_b);
            QCOMPARE(shown(*c), want);
            const QImage on_screen = c->screen()->grabWindow(c->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(on_screen.copy(c->rect()), want);
        }
    }
}

void TestRepaintRegions::rows_copied_data()
{
    QTest::addColumn<QSize>("screen_size");
    QTest::addColumn<QRect>("from");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("target_format");
    QTest::addColumn<bool>("copied");

    const int argb = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("inside both") << QSize(40, 30) << QRect(5, 4, 20, 10) << QPoint(11, 9) << argb << true;
    QTest::newRow("rectangle past the screen's edge") << QSize(40, 30) << QRect(30, 25, 20, 10) << QPoint(2, 3) << argb
                                                      << true;
    QTest::newRow("into the target's corner, cut") << QSize(40, 30) << QRect(0, 0, 40, 30) << QPoint(-7, -5) << argb
                                                   << true;
    QTest::newRow("past the target's far edge") << QSize(40, 30) << QRect(0, 0, 40, 30) << QPoint(50, 40) << argb
                                                << true;
    QTest::newRow("nothing on the target") << QSize(40, 30) << QRect(0, 0, 10, 10) << QPoint(70, 0) << argb << true;
    QTest::newRow("into RGB32") << QSize(40, 30) << QRect(1, 1, 30, 20) << QPoint(0, 0)
                                << int(QImage::Format_RGB32) << true;
    QTest::newRow("into ARGB32") << QSize(40, 30) << QRect(1, 1, 30, 20) << QPoint(3, 3)
                                 << int(QImage::Format_ARGB32) << true;
    QTest::newRow("large, shared among workers") << QSize(700, 600) << QRect(20, 10, 650, 560) << QPoint(4, 7) << argb
                                                 << true;
    QTest::newRow("a 24-bit target is refused") << QSize(40, 30) << QRect(0, 0, 10, 10) << QPoint(0, 0)
                                                << int(QImage::Format_RGB888) << false;
    QTest::newRow("a 16-bit target is refused") << QSize(40, 30) << QRect(0, 0, 10, 10) << QPoint(0, 0)
                                                << int(QImage::Format_RGB16) << false;
}

void TestRepaintRegions::rows_copied()
{
    QFETCH(QSize, screen_size);
    QFETCH(QRect, from);
    QFETCH(QPoint, at);
    QFETCH(int, target_format);
    QFETCH(bool, copied);

    QImage screen(screen_size, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
    QImage target(screen_size.width() - 3, screen_size.height() + 2, QImage::Format(target_format));
    target.fill(qRgb(1, 2, 3));
    const QImage before = target.copy();
    {
        // Workers kept awake, as during a window drag, so that the large
        // case is split among them.
        const zv::BandBurst burst(3);
        QCOMPARE(zv::blit_rows(screen, from, target, at), copied);
    }
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPoint s = QPoint(x, y) - at + from.topLeft();
            const bool inside = copied && from.contains(s) && screen.rect().contains(s);
            const QRgb want = inside ? screen.pixel(s) : before.pixel(x, y);
            if (target.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                     .arg(x).arg(y).arg(target.pixel(x, y), 8, 16).arg(want, 8, 16)));
        }
    // A screen copy of another format is refused too.
    QImage grey(screen_size, QImage::Format_Grayscale8);
    grey.fill(9);
    QVERIFY(!zv::blit_rows(grey, from, target, at));
}

void TestRepaintRegions::copied_to_its_place_in_the_window()
{
    // A viewport inside a window, away from its corner, below a widget of its
    // own: its repaints reach the window where it lies, only in the part
    // asked for, and the widget above it is left as it is.
    QWidget window;
    window.resize(110, 70);
    QWidget above(&window);
    above.setGeometry(0, 0, 110, 23);
    above.setAutoFillBackground(true);
    QPalette green = above.palette();
    green.setColor(QPalette::Window, QColor(0, 200, 0));
    above.setPalette(green);
    Step step{0, 4000, {{3, 4, 6, 3}}, {}};
    const Step* now = &step;
    ImageControl c(&window);
    set_up(c, now);
    c.move(37, 23);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    c.SetAutoRepaint(false);
    const auto on_screen = [&] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh_view = [](const Step& s) {
        const Step* same = &s;
        ImageControl fresh;
        set_up(fresh, same);
        zv_test::apply_window(fresh, s.low, s.high);
        return shown(fresh);
    };

    step = {100, 3000, {{44, 20, 8, 3}}, "W"};
    zv_test::apply_window(c, step.low, step.high);
    c.repaint(c.compose_now());
    QImage seen = on_screen();
    QCOMPARE(seen.copy(c.geometry()), fresh_view(step));
    for (int y = 0; y < above.height(); ++y)
        for (int x = 0; x < above.width(); ++x)
            QCOMPARE(seen.pixel(x, y), qRgb(0, 200, 0));

    // A part of the picture only: the rest keeps what was shown before.
    const QImage before = seen;
    step = {900, 1200, {{44, 20, 8, 3}}, "W"};
    zv_test::apply_window(c, step.low, step.high);
    c.compose_now();
    const QRect part(22, 7, 5, 5);
    c.repaint(part);
    seen = on_screen();
    const QImage want = fresh_view(step);
    QVERIFY(want.copy(part) != before.copy(part.translated(c.pos())));
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QPoint in_c = QPoint(x, y) - c.pos();
            const QRgb expected = part.contains(in_c) ? want.pixel(in_c) : before.pixel(x, y);
            if (seen.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("window pixel %1,%2 is %3, not %4")
                                     .arg(x).arg(y).arg(seen.pixel(x, y), 8, 16).arg(expected, 8, 16)));
        }
}

QTEST_MAIN(TestRepaintRegions)
#include "tst_repaint_regions.moc"
