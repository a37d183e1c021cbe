#pragma once
// The screen cursor of the browsing steps: the hourglass while a step works,
// and the default cursor when it ends, whatever hourglasses are still up.
// The viewports' tools set it too: it stands over every window while set.
#include <QCursor>
#include <QGuiApplication>
#include <optional>

inline void Show_Hourglass()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

inline void Show_Default_Cursor()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

namespace zv {

// Numbers of the tools' cursors in the main window's cursor table.
constexpr int kGammaCursor = 21;
constexpr int kBrightnessContrastCursor = 22;
constexpr int kWindowLevelCursor = 23;
constexpr int kPanCursor = 24;

// A tool's screen cursor; none gives the default arrow back. Changed only
// when it differs, as the hover asks on every move.
inline void put_screen_cursor(const std::optional<QCursor>& cursor)
{
    const QCursor* now = QGuiApplication::overrideCursor();
    if (!cursor)
        Show_Default_Cursor();
    else if (!now)
        QGuiApplication::setOverrideCursor(*cursor);
    else if (!(*now == *cursor))
        QGuiApplication::changeOverrideCursor(*cursor);
}

}  // namespace zv
