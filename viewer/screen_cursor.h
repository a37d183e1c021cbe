#pragma once
// The screen cursor of the browsing steps: the hourglass while a step works,
// and the default cursor when it ends, whatever hourglasses of the steps are
// still up. The viewports' tools set it too: it stands over every window
// while set. The cursors put up here are counted, so the default cursor takes
// down these and no others: the hourglass of an import still running (a busy
// guard's) or a cursor a dialog put up stays until its owner takes it down.
// User-interface thread only.
#include <QCursor>
#include <QGuiApplication>
#include <optional>

namespace zv {

// Cursors put up here and not yet taken down.
inline int& own_screen_cursors()
{
    static int count = 0;
    return count;
}


inline void show_hourglass()
{
    int& own = zv::own_screen_cursors();
    if (!QGuiApplication::overrideCursor())
        own = 0;  // others emptied the stack meanwhile
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++own;
}

inline void show_default_cursor()
{
    int& own = zv::own_screen_cursors();
    for (; own > 0 && QGuiApplication::overrideCursor(); --own)
        QGuiApplication::restoreOverrideCursor();
    own = 0;
}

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
    if (!cursor) {
        zv::show_default_cursor();
    } else if (own_screen_cursors() == 0 || !now) {
        // Over whatever someone else put up, never in its place.
        QGuiApplication::setOverrideCursor(*cursor);
        own_screen_cursors() = 1;  // a count left over from an emptied stack starts again
    } else if (!(*now == *cursor)) {
        QGuiApplication::changeOverrideCursor(*cursor);
    }
}

}  // namespace zv
