#pragma once
// The text of a text annotation as its editor handles it: the editor is laid
// over the annotation's box, holds its lines while the user types, and on
// leaving writes them back into the annotation it was opened for.
#include "imaging/view_transform.h"
#include "records/global_records.h"
#include "viewer/drawing_objects.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace zv {

// What a new annotation's editor shows, all selected, so typing replaces it.
inline QString annotation_hint() { return QStringLiteral("Please enter Text then click outside"); }

// The lines of a text as a memo splits it: CR, LF and CR LF end a line, and a
// line break at the very end starts no further line ("" has no lines).
QStringList text_lines(const QString& text);
// The text of lines as a memo gives it: each line followed by a line break.
QString lines_text(const QStringList& lines);

// The box's first point becomes its top-left corner and the second its
// bottom-right one; the text is anchored at the first.
void normalise_text_box(TDrawing_Objects& o);

// Where the editor lies over a (normalised) box: from the client point of the
// first corner, as wide and high as the client points of the corners are apart.
QRect text_editor_rect(const TDrawing_Objects& o, const ViewTransform& view);

// Leaving the editor: the annotation's text := the editor's text as lines
// each followed by a line break, its lines := the editor's lines.
void store_annotation_text(TDrawing_Objects& o, const QString& editor_text);

// The annotation an open editor belongs to: the viewport, the index it had in
// that viewport's list when the editor opened, and what it looked like then.
// While the editor is open the annotation does not change, so a list that
// changed meanwhile (objects removed, the list cleared by a load) is told
// apart from the one the editor was opened on, and the text never lands in
// another object.
struct AnnotationTarget {
    int viewport = -1;
    int32_t index = -1;
    int32_t kind = 0;
    QRect box;  // (x1, y1) - (x2, y2) as two corners
    QPoint text_position;
    QString text;

    static AnnotationTarget of(int viewport, int32_t index, const TDrawing_Objects& o);
    bool matches(const TDrawing_Objects& o) const;
};

// The index of the target's annotation in list: its own index when it is
// still there, else the first annotation that matches it; -1 when it is gone.
int32_t find_annotation(const DrawingObjectList& list, const AnnotationTarget& target);

// The text editor's own state: the annotation it is open for, and the watch
// that leaves it when the user turns to anything else (made by the window at
// the first opening, kept for the rest of the run).
class AnnotationEditor {
public:
    bool is_open() const { return target_.viewport >= 0; }
    const AnnotationTarget& target() const { return target_; }
    // The editor opens for object index of viewport's list.
    void open(int viewport, int32_t index, const TDrawing_Objects& o) { target_ = AnnotationTarget::of(viewport, index, o); }
    // Closes the editor and writes text into the annotation it was open for,
    // wherever that is now in its viewport's list of lists; when the
    // annotation is gone the text goes with it. The editor is closed before
    // anything is written, so whatever the writing sets off finds it closed.
    // Returns the viewport it was open on; nothing when it was not open.
    std::optional<int> commit(std::array<DrawingObjectList, 4>& lists, const QString& text);

    bool has_watch() const { return watch_ != nullptr; }
    void set_watch(std::unique_ptr<QObject> watch) { watch_ = std::move(watch); }
    void drop_watch() { watch_.reset(); }

private:
    AnnotationTarget target_;
    std::unique_ptr<QObject> watch_;
};

}  // namespace zv
