#pragma once
// A main window made of plain values for the mouse engine: four viewports
// whose view, picture and zoom a test sets, a dispatcher that records what it
// is asked and chooses tools as the real one does, and a log of every effect
// in order.
#include "tests/drawing_object_fixtures.h"
#include "viewer/mouse_engine.h"
#include "viewer/operation_dispatch.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace zv_test {

struct FakeViewport {
    bool has_picture = true;
    // 512 x 512 shown at 100 %, at the client origin.
    zv::ViewTransform view{QRect(0, 0, 512, 512), QRect(0, 0, 512, 512)};
    zv::PictureFacts picture{12, true, false, 12};
    int zoom = 100;
    bool inset = false;
};

class FakeMouseHost : public zv::MouseHost {
public:
    int32_t mode = -1;
    bool engaged = false;
    int32_t edit = -1;
    int32_t edit_while_menu_open = -2;  // the object under edit when the last menu opened
    bool playing = false;
    int active = 0;  // the active viewport
    Timage_forms record;
    std::array<QVector<TDrawing_Objects>, 4> lists;
    zv::NewObjectColours colours{0x00FFFF, 0x000080, true};
    std::array<FakeViewport, 4> viewports;
    // What the dispatcher reaches; a tool choice needs at least one.
    std::vector<int> targets{0};

    std::vector<zv::Operation> operations;
    QStringList log;
    std::vector<zv::MouseCursor> cursors;
    unsigned visible_labels = 0xF;
    int measured = 0;
    std::vector<std::pair<QPoint, QPoint>> outlines;
    // The calibration step's answer: false skips the object finish.
    std::function<bool(int n, int32_t index)> calibration = [](int, int32_t) { return true; };

    FakeMouseHost()
    {
        record.brightness.fill(0);
        record.contrast.fill(0);
        record.gamma.fill(100);
        record.zoom.fill(100);
    }

    // The values operations with that code were dispatched with, in order.
    std::vector<zv::Operation> dispatched(int32_t code) const
    {
        std::vector<zv::Operation> out;
        for (const zv::Operation& op : operations)
            if (op.code == code)
                out.push_back(op);
        return out;
    }

    int32_t& tool_mode() override { return mode; }
    bool& mouse_engaged() override { return engaged; }
    int32_t& object_under_edit() override { return edit; }
    bool cine_playing() const override { return playing; }
    int active_viewport() const override { return active; }
    Timage_forms& forms() override { return record; }
    QVector<TDrawing_Objects>& objects(int n) override { return lists[size_t(n)]; }
    zv::NewObjectColours new_object_colours() const override { return colours; }

    bool has_picture(int n) const override { return viewports[size_t(n)].has_picture; }
    zv::ViewTransform view_transform(int n) const override { return viewports[size_t(n)].view; }
    zv::PictureFacts picture(int n) const override { return viewports[size_t(n)].picture; }
    int zoom(int n) const override { return viewports[size_t(n)].zoom; }
    bool has_region_inset(int n) const override { return viewports[size_t(n)].inset; }

    void dispatch(const zv::Operation& op) override
    {
        operations.push_back(op);
        log << QStringLiteral("dispatch %1").arg(op.code);
        if (const auto choice = zv::tool_choice(op.code); choice && !targets.empty())
            mode = choice->tool_mode;
    }
    void open_menu(int n, zv::ViewportMenu menu, QPoint client) override
    {
        edit_while_menu_open = edit;
        log << QStringLiteral("menu %1 %2 at %3,%4")
                   .arg(menu == zv::ViewportMenu::object_colours ? "colours" : "image")
                   .arg(n)
                   .arg(client.x())
                   .arg(client.y());
    }
    void set_screen_cursor(zv::MouseCursor cursor) override { cursors.push_back(cursor); }
    void reset_viewport_cursor(int n) override { log << QStringLiteral("viewport cursor %1").arg(n); }
    unsigned hide_info_labels() override
    {
        const unsigned hidden = visible_labels;
        visible_labels = 0;
        log << QStringLiteral("labels hidden");
        return hidden;
    }
    void show_info_labels(unsigned labels) override
    {
        visible_labels |= labels;
        log << QStringLiteral("labels shown %1").arg(labels);
    }
    void repaint(int n) override { log << QStringLiteral("repaint %1").arg(n); }
    void release_done(int n) override { log << QStringLiteral("release done %1").arg(n); }
    void draw_inverted_outline(int /*n*/, QPoint a, QPoint b) override { outlines.emplace_back(a, b); }

    void measurement_texts(int /*n*/, TDrawing_Objects& o) override
    {
        ++measured;
        // The points the value was computed from.
        o.text = QStringLiteral("%1,%2 %3,%4 %5,%6").arg(o.x1).arg(o.y1).arg(o.x2).arg(o.y2).arg(o.x3).arg(o.y3);
    }
    bool calibration_release(int n, int32_t index) override
    {
        log << QStringLiteral("calibration %1 %2").arg(n).arg(index);
        return calibration(n, index);
    }
    void text_editor_release(int n) override { log << QStringLiteral("text editor %1").arg(n); }
    void region_press(int n, QPoint) override { log << QStringLiteral("region press %1").arg(n); }
    void region_move(int n, zv::ShiftState, QPoint) override { log << QStringLiteral("region move %1").arg(n); }
    void region_release(int n, Qt::MouseButton, QPoint) override { log << QStringLiteral("region release %1").arg(n); }
    void show_ct_number(int n, QPoint b, QPoint) override
    {
        log << QStringLiteral("ct number %1 at %2,%3").arg(n).arg(b.x()).arg(b.y());
    }
};

}  // namespace zv_test
