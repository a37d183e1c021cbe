/*
 * Implements the shared dialog pieces: a widget that paints a filled rectangle or circle with a
 * one-pixel outline, centring of a window in its screen's available area, and a first-show guard
 * that runs a show handler once and then centres the window.
 */
#include "app/dialog_widgets.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace zv {

ShapeWidget::ShapeWidget(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

void ShapeWidget::set_pen_color(const QColor& color)
{
    pen_ = color;
    update();
}

void ShapeWidget::set_brush_color(const QColor& color)
{
    brush_ = color;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Antialiasing is used for the circle only, so the rectangle's edges stay on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, kind_ == Kind::Circle);
    painter.setPen(QPen(pen_, 1));
    painter.setBrush(brush_);
    if (kind_ == Kind::Rectangle) {
        // One is taken off the width and height so that the one-pixel pen's right and bottom lines
        // fall inside the widget.
        painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
        return;
    }
    // A circle fits the shorter side and stays centred in the longer one.
    const int side = qMin(width(), height()) - 1;
    // For a 40 × 20 widget, side is 19 and the disc sits at x (39 − 19) / 2 = 10, y 0.
    const QRectF disc((width() - 1 - side) / 2.0, (height() - 1 - side) / 2.0, side, side);
    painter.drawEllipse(disc);
}

void centre_on_screen(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    // The frame geometry includes the window decoration, so the whole window is centred, not just
    // its client area.
    window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

void run_first_show(bool& shown_once, QWidget* window, const std::function<void()>& form_show)
{
    if (shown_once)
        return;
    // The flag is set before the handler runs, so a show triggered from inside the handler does
    // not run it again.
    shown_once = true;
    form_show();
    centre_on_screen(window);
}

}  // namespace zv
