#pragma once
// The plain rules of the cine panel: how the frame slider and the two frame
// labels count, where a frame step lands, how the speed reads, when the
// playing flag holds, and what the "View as Cine" toggle does.
#include <QLocale>
#include <QString>
#include <array>
#include <optional>

namespace zv {

// The slider counts frames from 1 (position = frame + 1, range 0 .. count);
// so do the labels.
constexpr int slider_position_of_frame(int frame) { return frame + 1; }
constexpr int frame_of_slider_position(int position) { return position - 1; }
QString frame_number_text(int frame);
QString frame_count_text(int count);

// One frame on from frame p of count frames: none at the last frame.
std::optional<int> next_cine_frame(int p, int count);
// One frame back from frame p: none at the first.
std::optional<int> previous_cine_frame(int p);

// The speed as the speed edit shows it: two decimals with the locale's
// decimal separator and no grouping, as a "%.2f" pattern gives it.
QString cine_speed_text(double fps, const QLocale& locale = QLocale());

// One viewport's play control as the playing flag sees it.
struct CinePlayFacts {
    bool shown = false;       // the viewport shows its play control's frames
    bool has_source = false;  // it holds a file to play
    bool running = false;     // its frames advance
    bool endless = false;     // it loops (played from the panel or a picture's pages)
};

// A viewport plays: it shows a clip that loops. One that only plays through
// once, is paused or no longer shows its cine does not.
bool cine_plays(const CinePlayFacts& viewport);
// Some viewport plays.
bool any_cine_playing(const std::array<CinePlayFacts, 4>& viewports);

// What the "View as Cine" toggle does from the mode it finds.
struct CineViewToggle {
    bool cine_view = false;   // the mode afterwards
    bool start = false;       // entering: the active play control stops
    bool end = false;         // leaving: the drag tool of the picture's depth
    bool browsing = false;    // image and page browsing and the strip follow the mode
};
// With an empty thumbnail strip the toggle cannot turn the mode on, and then
// changes nothing at all.
CineViewToggle toggle_cine_view(bool cine_view, bool strip_empty);

}  // namespace zv
