#pragma once
// The orientation letters at a viewport's four edges as the tests compare
// them: the letters a viewport shows, written as one text, and where the
// edges go when the picture is mirrored or turned.
#include "app/tform1.h"
#include "viewer/operation_codes.h"

#include <QString>
#include <array>

namespace zv_test {

// Right, bottom, left, top: the order a viewport keeps its letters in.
using Edges = std::array<QString, 4>;

inline QString text_of(const Edges& e)
{
    return e[0] + "/" + e[1] + "/" + e[2] + "/" + e[3];
}

// The letters viewport n shows.
inline Edges shown(const TForm1& f, int n)
{
    return f.image_forms.orientation_letters(n);
}

// Where the edges go when the picture is mirrored or turned clockwise by a
// viewport operation; a full turn and any other code leave them.
inline Edges edges_moved(int code, const Edges& e)
{
    switch (code) {
    case zv::op::kFlipHorizontal: return {e[2], e[1], e[0], e[3]};
    case zv::op::kFlipVertical: return {e[0], e[3], e[2], e[1]};
    case zv::op::kRotate90: return {e[3], e[0], e[1], e[2]};  // the top edge comes to the right
    case zv::op::kRotate180: return {e[2], e[3], e[0], e[1]};
    case zv::op::kRotate270: return {e[1], e[2], e[3], e[0]};
    default: return e;
    }
}

}  // namespace zv_test
