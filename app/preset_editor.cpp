#include "app/preset_editor.h"

#include "app/settings_copy_back.h"

#include <algorithm>

namespace zv {

QString preset_check_message(Preset_Check check)
{
    switch (check) {
    case Preset_Check::missing:
        return kMissingPresetParameters;
    case Preset_Check::duplicate:
        return kPresetAlreadyExists;
    case Preset_Check::accepted:
        break;
    }
    return QString();
}

QString whole_number_text(const QString& typed)
{
    const std::optional<int32_t> n = str_to_int(typed.trimmed());
    return n ? QString::number(*n) : QString();
}

QVector<Preset_Row> preset_rows(const QVector<_WW_WL>& presets)
{
    QVector<Preset_Row> rows;
    rows.reserve(presets.size());
    for (const _WW_WL& p : presets)
        rows.append({p.modality, p.name, QString::number(p.ww), QString::number(p.wl)});
    return rows;
}

std::optional<QVector<_WW_WL>> presets_from_rows(const QVector<Preset_Row>& rows)
{
    QVector<_WW_WL> presets;
    presets.reserve(rows.size());
    for (const Preset_Row& row : rows) {
        const std::optional<int32_t> ww = str_to_int(row.ww);
        const std::optional<int32_t> wl = str_to_int(row.wl);
        if (!ww || !wl)
            return std::nullopt;
        presets.append({*ww, *wl, row.name, row.modality});
    }
    return presets;
}

Preset_Check Preset_Editor::check(const Preset_Row& fields) const
{
    if (fields.name.isEmpty() || fields.modality.isEmpty() || fields.ww.isEmpty() || fields.wl.isEmpty())
        return Preset_Check::missing;
    if (std::find(rows_.cbegin(), rows_.cend(), fields) != rows_.cend())
        return Preset_Check::duplicate;
    return Preset_Check::accepted;
}

Preset_Check Preset_Editor::add(const Preset_Row& fields)
{
    const Preset_Check result = check(fields);
    if (result == Preset_Check::accepted)
        rows_.append(fields);
    return result;
}

std::optional<Preset_Check> Preset_Editor::edit(const QVector<int>& selected, const Preset_Row& fields)
{
    const int index = first_selected(selected);
    if (index < 0)
        return std::nullopt;
    const Preset_Check result = check(fields);
    if (result == Preset_Check::accepted)
        rows_[index] = fields;
    return result;
}

QVector<int> Preset_Editor::remove(const QVector<int>& selected)
{
    QVector<int> doomed;
    for (int i : selected)
        if (i >= 0 && i < rows_.size())
            doomed.append(i);
    // From the back, so that each removal leaves the remaining indexes valid.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (int i : doomed)
        rows_.removeAt(i);
    return doomed;
}

int Preset_Editor::first_selected(const QVector<int>& selected) const
{
    int first = -1;
    for (int i : selected)
        if (i >= 0 && i < rows_.size() && (first < 0 || i < first))
            first = i;
    return first;
}

Preset_Row Preset_Editor::fields_for_selection(int index, Preset_Row fields) const
{
    if (index < 0 || index >= rows_.size())
        return fields;
    const Preset_Row& row = rows_[index];
    fields.modality = row.modality;
    fields.name = row.name;
    const QString ww = whole_number_text(row.ww);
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
