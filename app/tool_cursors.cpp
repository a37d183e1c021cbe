/*
 * Reads the five tool cursors as XPM pictures from a resource bundle, registering the bundle
 * first; each cursor takes the hot spot from its table entry.
 */
#include "app/tool_cursors.h"

#include "app/built_in_image.h"

#include <QPixmap>

static void init_cursor_resources()
{
    // The pictures live in a static library: register them before use.
    Q_INIT_RESOURCE(cursors);
}

std::array<QCursor, 5> load_tool_cursors()
{
    init_cursor_resources();
    struct Resource {
        const char* name;
        int hot_x, hot_y;
    };
    // Order fixes the cursor numbers: index i is number 21 + i, so CR_HAND_POINT at index 4 is
    // number 25.
    static const Resource resources[] = {
        {"CR_GAMMA", 7, 7}, {"CR_B_C", 7, 7}, {"CR_WW_WL", 7, 7}, {"CR_HAND_MOVE", 7, 7}, {"CR_HAND_POINT", 5, 1},
    };
    std::array<QCursor, 5> cursors;
    for (size_t i = 0; i < cursors.size(); ++i) {
        const QPixmap pm = QPixmap::fromImage(
            zv::read_built_in_image(QStringLiteral(":/cursors/") + QLatin1String(resources[i].name), "XPM"));
        // A picture that fails to read becomes the plain arrow cursor.
        cursors[i] = pm.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(pm, resources[i].hot_x, resources[i].hot_y);
    }
    return cursors;
}
