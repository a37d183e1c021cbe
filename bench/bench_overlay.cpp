// What the overlays add to a viewport's paint: a 512 x 512 viewport showing
// a 512 x 512 picture at 100 %, painted
//  - with no overlay at all,
//  - with its display texts and orientation letters, and
//  - with these and 50 drawing objects of every kind with their value texts and text
//    annotations of three lines (a fifth of them selected),
// through the main window's paint handler, as the screen paints it; and the
// overlay painter alone onto a 512 x 512 picture, as export burns. Prints the
// median of the runs of each and the difference.
//
//   build/bench/bench_overlay [runs]
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "platform/image_control.h"
#include "viewer/operation_codes.h"
#include "viewer/overlay_painter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

namespace tool = zv::tool;

zv::BitmapPtr grey_picture()
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray8;
    b->width = b->height = 512;
    b->bits_stored = 8;
    b->data.resize(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            b->data[size_t(y) * 512 + size_t(x)] = uint8_t((x * 3 + y * 5) & 0xFF);
    return b;
}

// Fifty objects spread over the picture: measurements with their values,
// shapes, arrows and text annotations.
QVector<TDrawing_Objects> fifty_objects()
{
    const int32_t kinds[] = {tool::kDistance, tool::kRectangleMeasure, tool::kEllipseMeasure, tool::kAngle,
                             tool::kRegionCtNumber, tool::kLine, tool::kRectangle, tool::kEllipse,
                             tool::kArrow, tool::kText};
    QVector<TDrawing_Objects> list;
    for (int i = 0; i < 50; ++i) {
        TDrawing_Objects o;
        o.kind = kinds[i % 10];
        o.x1 = 20 + (i * 37) % 400;
        o.y1 = 20 + (i * 53) % 400;
        o.x2 = o.x1 + 40 + (i % 5) * 10;
        o.y2 = o.y1 + 30 + (i % 3) * 10;
        o.text_x = o.x2 + 4;
        o.text_y = o.y2 + 4;
        o.font_color = 0x00FFFF;
        o.back_color = i % 4 == 0 ? 0x202020 : -1;
        o.selected = i % 5 == 0 ? 1 : 0;
        switch (o.kind) {
        case tool::kDistance:
            o.text = QStringLiteral("38.27 mm");
            break;
        case tool::kRectangleMeasure:
        case tool::kEllipseMeasure:
            o.text = QStringLiteral("A: 1234.5 mm2");
            o.suffix = QStringLiteral(", L: 140.2 mm");
            break;
        case tool::kAngle:
            o.x3 = o.x1;
            o.y3 = o.y2 + 30;
            o.text = QStringLiteral("47.3");
            o.suffix = QStringLiteral("\u00B0");
            break;
        case tool::kRegionCtNumber:
            o.text = QStringLiteral("-12");
            o.suffix = QStringLiteral(" HU");
            break;
        case tool::kText:
            o.text_x = o.x1;
            o.text_y = o.y1;
            o.lines = QStringList{QStringLiteral("Lesion 12 mm"), QStringLiteral("compare prior"),
                                  QStringLiteral("see series 4")};
            o.text = o.lines->join(QLatin1Char('\n')) + QLatin1Char('\n');
            break;
        default:
            break;
        }
        list << o;
    }
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Home home;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    TForm1 form;
    bench::prepare_form(form, true);
    line_width = 1;
    line_color = 0x00FF00;
    draw_font.size = 12;

    // A viewport of exactly 512 x 512 painted by the main window's handler.
    zv::ImageControl viewport;
    viewport.SetTag(0);
    viewport.resize(512, 512);
    viewport.SetBitmap(grey_picture());
    QObject::connect(&viewport, &zv::ImageControl::OnPaint, &form, [&](QPainter* canvas) {
        form.Image1Paint(&viewport, *canvas, viewport.view_transform());
    });
    viewport.show();
    QCoreApplication::processEvents();

    form.image_forms.ww_wl_text[0] = QStringLiteral("WW/WL: 400/40");
    form.image_forms.zoom_text[0] = QStringLiteral("Zoom: 100 %");
    form.image_forms.zoom[0] = 100;
    form.show_orientation = true;
    form.image_forms.orientation_label(0, Timage_forms::kEdgeRight) = QStringLiteral("L");
    form.image_forms.orientation_label(0, Timage_forms::kEdgeBottom) = QStringLiteral("P");
    form.image_forms.orientation_label(0, Timage_forms::kEdgeLeft) = QStringLiteral("R");
    form.image_forms.orientation_label(0, Timage_forms::kEdgeTop) = QStringLiteral("A");
    const QVector<TDrawing_Objects> objects = fifty_objects();

    for (int i = 0; i < 20; ++i)  // warm the font caches and the kept scaled picture
        viewport.RepaintAll();

    form.drawing_objects[0].clear();
    const double texts = bench::median_ms(runs, [&] { viewport.RepaintAll(); });
    // No overlay at all: no display texts, letters hidden, no objects.
    form.show_orientation = false;
    form.image_forms.ww_wl_text[0].clear();
    form.image_forms.zoom_text[0].clear();
    const double bare = bench::median_ms(runs, [&] { viewport.RepaintAll(); });
    form.show_orientation = true;
    form.image_forms.ww_wl_text[0] = QStringLiteral("WW/WL: 400/40");
    form.image_forms.zoom_text[0] = QStringLiteral("Zoom: 100 %");
    form.drawing_objects[0] = objects;
    const double with_objects = bench::median_ms(runs, [&] { viewport.RepaintAll(); });

    // The painter alone at bitmap scale, as burning calls it.
    QImage picture(512, 512, QImage::Format_RGB32);
    zv::OverlayScene scene;
    scene.area = picture.size();
    scene.show_orientation = true;
    scene.letters = {QStringLiteral("L"), QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("A")};
    scene.objects = &objects;
    const zv::OverlayPainter burner(zv::OverlayTarget::burn);
    const double burn = bench::median_ms(runs, [&] {
        QPainter p(&picture);
        burner.paint(p, zv::ViewTransform::identity(picture.size()), scene);
    });

    std::printf("viewport 512 x 512, picture 512 x 512 at 100 %%, median of %d paints\n", runs);
    std::printf("  paint, no overlay:                    %.3f ms\n", bare);
    std::printf("  paint, display texts and letters:     %.3f ms\n", texts);
    std::printf("  paint, with 50 objects and texts too: %.3f ms\n", with_objects);
    std::printf("  overlays add:                         %.3f ms (aim: under 1 ms)\n", with_objects - bare);
    std::printf("  burning the 50 objects and letters:   %.3f ms\n", burn);
    return 0;
}
