#pragma once
// Small pieces the viewer's own dialogs share: a filled shape (a coloured band
// or the message symbol's disc) and centring a window on its screen.
#include <QColor>
#include <QWidget>
#include <functional>

namespace zv {

// A rectangle or circle drawn with a one-pixel pen and a solid brush.
class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, Circle };

    explicit ShapeWidget(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QColor pen_color() const { return pen_; }
    QColor brush_color() const { return brush_; }
    void set_pen_color(const QColor& color);
    void set_brush_color(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor pen_ = Qt::black;
    QColor brush_ = Qt::white;
};

// Moves a top-level window so that it sits in the middle of its screen.
void centre_on_screen(QWidget* window);

// A dialog's show handler runs at its first show only, and the dialog is then
// centred on its screen; later shows (after a hide) keep where the user put it.
void run_first_show(bool& shown_once, QWidget* window, const std::function<void()>& form_show);

}  // namespace zv
