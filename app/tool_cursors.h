#pragma once
#include <QCursor>
#include <array>

// The five tool cursors of the program's resources, for the cursor numbers
// 21 ("CR_GAMMA"), 22 ("CR_B_C"), 23 ("CR_WW_WL"), 24 ("CR_HAND_MOVE") and
// 25 ("CR_HAND_POINT"), in that order.
std::array<QCursor, 5> load_tool_cursors();
