/*
 * Converts editor text to lines and back, normalises a text annotation's box and places the editor
 * over it on screen. AnnotationTarget records where an annotation was and how it looked when the
 * editor opened. find_annotation uses that record to locate the same object later.
 * AnnotationEditor::commit clears the target, then writes the text into the object that is found.
 */
#include "viewer/annotation_editor.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zv {

// Example: "a\r\nb\n" gives "a","b", because the CR LF pair counts as one break and the final LF
// leaves open false; "a\n\nb" gives "a","","b".
QStringList text_lines(const QString& text)
{
    QStringList lines;
    QString line;
    bool open = false;  // characters since the last line break
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            open = false;
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines << line;
    return lines;
}

QString lines_text(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

void normalise_text_box(TDrawing_Objects& o)
{
    // Example: corners (50,20) and (10,40) become (10,20) and (50,40), and the text anchor moves
    // to (10,20).
    const int32_t left = std::min(o.x1, o.x2), right = std::max(o.x1, o.x2);
    const int32_t top = std::min(o.y1, o.y2), bottom = std::max(o.y1, o.y2);
    o.x1 = left;
    o.y1 = top;
    o.x2 = right;
    o.y2 = bottom;
    o.text_x = o.x1;
    o.text_y = o.y1;
}

QRect text_editor_rect(const TDrawing_Objects& o, const ViewTransform& view)
{
    const QPoint s1 = view.bitmap_to_client(QPoint(o.x1, o.y1));
    const QPoint s2 = view.bitmap_to_client(QPoint(o.x2, o.y2));
    // The rect grows right and down from the first corner, so it covers the box when that corner
    // is the top-left one, as normalise_text_box leaves it.
    return QRect(s1, QSize(std::abs(s1.x() - s2.x()), std::abs(s1.y() - s2.y())));
}

void store_annotation_text(TDrawing_Objects& o, const QString& editor_text)
{
    const QStringList lines = text_lines(editor_text);
    o.text = lines_text(lines);
    o.lines = lines;
}

AnnotationTarget AnnotationTarget::of(int viewport, int32_t index, const TDrawing_Objects& o)
{
    AnnotationTarget t;
    t.viewport = viewport;
    t.index = index;
    t.kind = o.kind;
    t.box = QRect(QPoint(o.x1, o.y1), QPoint(o.x2, o.y2));
    t.text_position = QPoint(o.text_x, o.text_y);
    t.text = o.text;
    return t;
}

bool AnnotationTarget::matches(const TDrawing_Objects& o) const
{
    return o.kind == kind && QRect(QPoint(o.x1, o.y1), QPoint(o.x2, o.y2)) == box &&
           QPoint(o.text_x, o.text_y) == text_position && o.text == text;
}

int32_t find_annotation(const DrawingObjectList& list, const AnnotationTarget& target)
{
    // The recorded index is accepted only if its object still has the same kind, box, text anchor
    // and text; otherwise the first such object wins.
    if (valid_object_index(list, target.index) && target.matches(list[target.index]))
        return target.index;
    for (int32_t i = 0; i < int32_t(list.size()); ++i)
        if (target.matches(list[i]))
            return i;
    return -1;
}

std::optional<int> AnnotationEditor::commit(std::array<DrawingObjectList, 4>& lists, const QString& text)
{
    if (!is_open())
        return std::nullopt;
    // std::exchange resets the viewport to -1 first, so is_open is false while the text is
    // written.
    const AnnotationTarget target = std::exchange(target_, AnnotationTarget{});
    DrawingObjectList& list = lists[size_t(target.viewport & 3)];
    if (const int32_t index = find_annotation(list, target); index >= 0)
        store_annotation_text(list[index], text);
    return target.viewport;
}

}  // namespace zv
