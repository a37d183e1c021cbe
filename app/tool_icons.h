#pragma once
// The pictures of the tool buttons (24 x 24) and of the study tree nodes,
// drawn once at start-up so the program ships no picture files of its own.
namespace zv {
class ImageList;
}

void fill_tool_icons(zv::ImageList& list);
void fill_tree_icons(zv::ImageList& list);
