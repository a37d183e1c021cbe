#pragma once
// What a benchmark of what the user sees needs: a real X server to draw on,
// a way to know that the server has the picture, the main window as the
// program shows it, and a plain DCMTK and Qt viewer that does the same
// drawing, as the reference.
#include "app/global.h"
#include "app/tform1.h"
#include "dicom/dicom_dataset.h"
#include "widgets/dialog_seam.h"

#include <dcmtk/dcmimgle/dcmimage.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

inline bool on_x_server()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A benchmark of what reaches the screen runs under a real X server only.
inline bool require_x_server(const char* benchmark)
{
    if (on_x_server())
        return true;
    std::fprintf(stderr,
                 "%s times what reaches the X server: run it under one, with QT_QPA_PLATFORM unset "
                 "(e.g. Xvfb :87 -screen 0 1920x1080x24 & DISPLAY=:87 %s), or use bench/run_user_path.sh\n",
                 benchmark, benchmark);
    return false;
}

// Returns once the X server has carried out every request sent to it
// before, the window's last flush of its picture included: the server
// answers a request for one of the window's pixels only after those.
inline void wait_for_x_server(QWidget& window)
{
    (void)window.screen()->grabWindow(window.window()->winId(), 0, 0, 1, 1);
}

// Events are handled until the window is on the screen and laid out.
inline bool wait_until_exposed(QWidget& window, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Whatever the showing queued (layouts, the first paints, the start-up
    // load) runs now.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    wait_for_x_server(window);
    return true;
}

// The main window as the program creates and shows it: its show handler
// maximises it (the default window), and the start-up load runs with no
// file to open; every dialog is answered.
inline bool show_default_window(TForm1& form)
{
    zv::register_codecs();
    zv::DialogSeam::set_modal_hook([](QDialog&) { return 1; });
    Form1 = &form;
    form.FormCreate(&form);
    form.show();
    return wait_until_exposed(form);
}

// The reference for viewports on the screen: DCMTK's DicomImage renders
// each file at a window (setWindow, getOutputData(8)), Qt smooths the picture
// into its cell keeping its shape and centres it, as the viewer fits a
// picture into a viewport, and a plain window puts the cells on the X server.
class DcmtkViewer : public QWidget {
public:
    // cells: the viewports' places in a window of size `size`.
    DcmtkViewer(QSize size, std::vector<QRect> cells)
        : cells_(std::move(cells)), images_(cells_.size()), shown_(cells_.size())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowTitle(QStringLiteral("DCMTK reference"));
        resize(size);
    }

    // File path into cell k, read whole as DicomImage reads it; false when it does not load.
    bool load(size_t k, const QString& path)
    {
        images_[k] = std::make_unique<DicomImage>(QFile::encodeName(path).constData());
        return images_[k]->getStatus() == EIS_Normal;
    }
    // Cell k rendered at the window (centre, width in modality units) and smoothed into its cell.
    bool render(size_t k, double centre, double width)
    {
        images_[k]->setWindow(centre, width);
        return show_rendered(k);
    }
    // Cell k at the file's own first window, or over its range when it has none.
    bool render_own_window(size_t k)
    {
        DicomImage& image = *images_[k];
        if (image.getWindowCount() > 0)
            image.setWindow(0);
        else
            image.setMinMaxWindow();
        return show_rendered(k);
    }
    // Every loaded cell at the window.
    bool render_all(double centre, double width)
    {
        for (size_t k = 0; k < images_.size(); ++k)
            if (images_[k] && !render(k, centre, width))
                return false;
        return true;
    }
    // Painted now and on the X server.
    void put_on_screen()
    {
        repaint();
        wait_for_x_server(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        for (size_t k = 0; k < cells_.size(); ++k)
            if (!shown_[k].isNull()) {
                const QRect& c = cells_[k];
                p.drawImage(c.topLeft() + QPoint((c.width() - shown_[k].width()) / 2,
                                                 (c.height() - shown_[k].height()) / 2),
                            shown_[k]);
            }
    }

private:
    // Cell k's picture as rendered at its window, smoothed into the cell.
    bool show_rendered(size_t k)
    {
        DicomImage& image = *images_[k];
        const auto* samples = static_cast<const uchar*>(image.getOutputData(8));
        if (!samples)
            return false;
        const QImage grey(samples, int(image.getWidth()), int(image.getHeight()), int(image.getWidth()),
                          QImage::Format_Grayscale8);
        shown_[k] = grey.scaled(cells_[k].size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return true;
    }

    std::vector<QRect> cells_;
    std::vector<std::unique_ptr<DicomImage>> images_;
    std::vector<QImage> shown_;
};

}  // namespace bench
