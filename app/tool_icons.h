#pragma once
// The pictures of the tool buttons (24 x 24) and of the study tree nodes.
// They come from the freedesktop icon theme that the program selects itself;
// where the theme is missing or lacks a fitting picture, a picture of the same
// line style is drawn instead, so no button ever shows an empty box.
#include <QIcon>

namespace zv {
class ImageList;

// Where the pictures come from.
enum class IconSource { theme_first, drawn_only };

// Names the program's icon theme and adds the system's icon folders to the theme
// search path (a bare platform plugin such as "offscreen" knows none).
void select_icon_theme();

// Image indexes of the pictures that are not an action's own.
constexpr int kReloadImagesIcon = 59;  // the "Reset" button that reloads the shown images
constexpr int kPreviousFrameIcon = 60;
constexpr int kPauseIcon = 61;
constexpr int kPlayIcon = 62;
constexpr int kNextFrameIcon = 63;
}  // namespace zv

void fill_tool_icons(zv::ImageList& list, zv::IconSource source = zv::IconSource::theme_first);
void fill_tree_icons(zv::ImageList& list, zv::IconSource source = zv::IconSource::theme_first);
