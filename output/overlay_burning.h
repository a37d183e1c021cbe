#pragma once
// Burning what a viewport shows over its picture into the picture's own
// pixels before it leaves the viewer (a file, the clipboard): the patient
// orientation letters, the drawing objects and the region inset.
//
// The letters and objects are drawn by the overlay painter the screen uses,
// at bitmap scale (the identity view): points are bitmap points, texts are
// placed by their top-left corner, pens and outlines follow the desktop
// drawing library's rules, the fonts keep their own size whatever the zoom,
// and nothing only the screen shows (display texts, handles, selection
// frames) is burnt. The inset is pasted afterwards, as it shows.
#include "imaging/image_document.h"
#include "viewer/overlay_painter.h"

#include <QRect>
#include <QSize>

namespace zv {

class RegionInset;

// Turns the picture's current bitmap into 24-bit colour as it looks (grey
// pictures through their window), also when nothing is drawn, then draws the
// scene's letters (when shown) and objects (null or empty draws none) into it,
// placed on the picture's own area whatever the scene's area says. Returns
// kSuccess or the document's error (which it throws instead with
// EnableMethodErrors on).
int burn_overlays(ImageDocument& picture, const OverlayScene& scene, const OverlayStyle& style);

// Where the inset lands in the picture: its rectangle in bitmap coordinates,
// cut to the picture. Empty when nothing would be pasted: no inset, one not
// shown yet, or one of less than 1 x 1 pixels.
QRect inset_paste_rect(const RegionInset& inset, QSize picture);

// Pastes the inset, as it shows with its own window or brightness and
// contrast, into the picture's current bitmap (made 24-bit first) at
// inset_paste_rect. True when something was pasted; a picture without an
// inset to paste is left as it was.
bool composite_region_inset(ImageDocument& picture, RegionInset& inset);

}  // namespace zv
