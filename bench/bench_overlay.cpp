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
#include "viewer/overlay_painter.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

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
    const QVector<TDrawing_Objects> objects = bench::mixed_objects(50, QRect(0, 0, 512, 512));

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
