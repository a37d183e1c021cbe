/*
 * Maps an image count and an active image to the viewports shown and to their panel rectangles.
 * One image fills the area, two split it into left and right halves, and four split it into
 * quarters.
 */
#include "viewer/viewport_layout.h"

std::vector<int> shown_viewports(int images_count, int active_image)
{
    switch (images_count) {
    case 1:
        if (active_image >= 0 && active_image < 4)
            return {active_image};
        return {};
    case 2:
        return {0, 1};
    case 4:
        return {0, 1, 2, 3};
    default:
        return {};
    }
}

std::array<QRect, 4> layout_panel_rects(int images_count, int active_image, QSize area)
{
    std::array<QRect, 4> r{};
    const int w = area.width(), h = area.height();
    switch (images_count) {
    case 1:
        if (active_image >= 0 && active_image < 4)
            r[size_t(active_image)] = QRect(0, 0, w, h);
        break;
    case 2: {
        // For a width of 801, half is 400, so the panels cover columns 0 to 799 and column 800
        // stays bare.
        const int half = w / 2;
        r[0] = QRect(0, 0, half, h);
        r[1] = QRect(half, 0, half, h);
        break;
    }
    case 4: {
        const int pw = w / 2, ph = h / 2;
        r[0] = QRect(0, 0, pw, ph);
        r[1] = QRect(pw, 0, pw, ph);
        r[2] = QRect(0, ph, pw, ph);
        r[3] = QRect(pw, ph, pw, ph);
        break;
    }
    default:
        break;
    }
    return r;
}
