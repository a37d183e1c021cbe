#pragma once
// What the study tree's nodes and the strip's pictures carry besides their
// text and picture.
#include <Qt>

// Tree node: its level code, "0" patient, "1" study, "2" series.
inline constexpr int kNodeLevelRole = Qt::UserRole;
// Strip picture: the file it shows (the series thumbnail or the placeholder).
inline constexpr int kStripFileRole = Qt::UserRole + 1;
