#pragma once
// The program's widget style: the platform's own, with one difference in how,
// not what, it draws. A tool bar's extension button takes its picture from
// the style when the tool bar is made; the common style reads those pictures
// by asking every image-format plugin whether it can read them, which loads
// all of them (and the libraries behind them) while the main window is built.
// This style reads the same pictures as PNG files, which Qt reads itself, and
// leaves the plugins to the first picture that needs one.
#include <QProxyStyle>

namespace zv {

class ToolBarStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Draws as `base` draws (the style takes it over).
    explicit ToolBarStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // Read once: every tool bar asks for them when it is made.
    mutable QIcon horizontal_[2];  // left to right, right to left
    mutable QIcon vertical_;
};

// Puts the style over the application's current one, unless it is there already.
void use_tool_bar_style();

}  // namespace zv
