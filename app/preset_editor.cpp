/*
 * Turns stored window/level presets into text rows and back, and keeps the rows the settings
 * dialog's list shows. PresetEditor guards add and edit with check(), which refuses empty fields
 * and exact duplicates. remove() returns the deleted indexes from the highest down, so a widget
 * can mirror each removal. whole_number_text normalises what is typed into a number edit, and
 * fields_for_selection uses it to copy a selected row into the edit fields.
 */
#include "app/preset_editor.h"

#include "app/settings_copy_back.h"

#include <algorithm>

namespace zv {

QString preset_check_message(PresetCheck check)
{
    switch (check) {
    case PresetCheck::missing:
        return kMissingPresetParameters;
    case PresetCheck::duplicate:
        return kPresetAlreadyExists;
    case PresetCheck::accepted:
        break;
    }
    // Reached only for accepted, whose message is the empty string.
    return QString();
}

QString whole_number_text(const QString& typed)
{
    const std::optional<int32_t> n = str_to_int(typed.trimmed());
    // Trimming first turns " 42 " into "42". Any text str_to_int does not convert gives an empty
    // string.
    return n ? QString::number(*n) : QString();
}

QVector<PresetRow> preset_rows(const QVector<_WW_WL>& presets)
{
    QVector<PresetRow> rows;
    rows.reserve(presets.size());
    for (const _WW_WL& p : presets)
        rows.append({p.modality, p.name, QString::number(p.ww), QString::number(p.wl)});
    return rows;
}

std::optional<QVector<_WW_WL>> presets_from_rows(const QVector<PresetRow>& rows)
{
    QVector<_WW_WL> presets;
    presets.reserve(rows.size());
    for (const PresetRow& row : rows) {
        const std::optional<int32_t> ww = str_to_int(row.ww);
        const std::optional<int32_t> wl = str_to_int(row.wl);
        // One bad row abandons the whole conversion, so the caller never gets a partial list.
        if (!ww || !wl)
            return std::nullopt;
        presets.append({*ww, *wl, row.name, row.modality});
    }
    return presets;
}

PresetCheck PresetEditor::check(const PresetRow& fields) const
{
    if (fields.name.isEmpty() || fields.modality.isEmpty() || fields.ww.isEmpty() || fields.wl.isEmpty())
        return PresetCheck::missing;
    // Equality compares all four texts exactly. "CT" and "ct" are different rows, and a row that
    // differs from another only in its level is accepted.
    if (std::find(rows_.cbegin(), rows_.cend(), fields) != rows_.cend())
        return PresetCheck::duplicate;
    return PresetCheck::accepted;
}

PresetCheck PresetEditor::add(const PresetRow& fields)
{
    const PresetCheck result = check(fields);
    if (result == PresetCheck::accepted)
        rows_.append(fields);
    return result;
}

std::optional<PresetCheck> PresetEditor::edit(const QVector<int>& selected, const PresetRow& fields)
{
    // Out-of-range selection indexes are ignored, so a selection that holds only such indexes
    // counts as no selection.
    const int index = first_selected(selected);
    if (index < 0)
        return std::nullopt;
    // check() also sees the row being edited, so saving that row unchanged reports duplicate.
    const PresetCheck result = check(fields);
    if (result == PresetCheck::accepted)
        rows_[index] = fields;
    return result;
}

QVector<int> PresetEditor::remove(const QVector<int>& selected)
{
    QVector<int> doomed;
    // Example with four rows and selected {1, 3, 1, 9}: 9 is dropped, the descending sort gives 3,
    // 1, 1, unique leaves 3, 1. Removing 3 before 1 keeps index 1 naming the same row.
    for (int i : selected)
        if (i >= 0 && i < rows_.size())
            doomed.append(i);
    // From the back, so that each removal leaves the remaining indexes valid.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    // unique only merges equal neighbours, which the sort has placed side by side.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (int i : doomed)
        rows_.removeAt(i);
    return doomed;
}

int PresetEditor::first_selected(const QVector<int>& selected) const
{
    int first = -1;
    for (int i : selected)
        if (i >= 0 && i < rows_.size() && (first < 0 || i < first))
            first = i;
    return first;
}

PresetRow PresetEditor::fields_for_selection(int index, PresetRow fields) const
{
    // An index outside the rows leaves every field as it was passed in.
    if (index < 0 || index >= rows_.size())
        return fields;
    const PresetRow& row = rows_[index];
    fields.modality = row.modality;
    fields.name = row.name;
    const QString ww = whole_number_text(row.ww);
    // Conversion stops at the first failure. Example: a row whose width reads "abc" fills modality
    // and name but leaves both number fields unchanged.
    if (ww.isEmpty())
        return fields;
    fields.ww = ww;
    const QString wl = whole_number_text(row.wl);
    if (wl.isEmpty())
        return fields;
    fields.wl = wl;
    return fields;
}

}  // namespace zv
