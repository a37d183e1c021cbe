#pragma once
// The settings dialog's window/level preset list without its widget: the rows
// as the list shows them, the checks that guard adding and editing, and the
// conversions between rows and the stored presets.
#include "app/global.h"

#include <QString>
#include <QVector>
#include <optional>

namespace zv {

inline const QString kMissingPresetParameters =
    QStringLiteral("Missing Important Parameters, Please Fill All Parameters First");
inline const QString kPresetAlreadyExists = QStringLiteral("Parameters Already Exists");

// One row of the list (or the four edit fields): the modality is the row's
// caption, then the name, the window width and the window level as text.
struct PresetRow {
    QString modality;
    QString name;
    QString ww;
    QString wl;
    bool operator==(const PresetRow&) const = default;
};

enum class PresetCheck { accepted, missing, duplicate };

// The warning of a refused check; empty for an accepted one.
QString preset_check_message(PresetCheck check);

// The text a whole-number edit holds for what was typed: the number in
// decimal ("+07" gives "7"), or empty when the text is no whole number that
// a preset can hold.
QString whole_number_text(const QString& typed);

// One row per preset, in array order, the numbers in decimal.
QVector<PresetRow> preset_rows(const QVector<_WW_WL>& presets);

// The presets the rows stand for; nothing when a width or level is no whole
// number, so that a caller keeps the presets it has instead of half a list.
std::optional<QVector<_WW_WL>> presets_from_rows(const QVector<PresetRow>& rows);

// The list's rows and what the add, edit and delete buttons do to them.
// Row indexes are positions in rows(); a selection may list them in any order.
class PresetEditor {
public:
    explicit PresetEditor(QVector<PresetRow> rows = {}) : rows_(std::move(rows)) {}

    const QVector<PresetRow>& rows() const { return rows_; }

    // Missing when any field is empty; duplicate when a row equals the fields
    // exactly (letter case counts); else accepted.
    PresetCheck check(const PresetRow& fields) const;

    // Appends the fields as a row when the check accepts them.
    PresetCheck add(const PresetRow& fields);

    // The first selected row takes the fields when the check accepts them;
    // the check runs over every row, the selected one included. Nothing
    // (std::nullopt) when no row is selected.
    std::optional<PresetCheck> edit(const QVector<int>& selected, const PresetRow& fields);

    // Removes every selected row. The indexes removed, from the highest down
    // and each once, so that a list showing the rows can remove them in turn.
    QVector<int> remove(const QVector<int>& selected);

    // The lowest selected index that names a row, or -1.
    int first_selected(const QVector<int>& selected) const;

    // The fields as selecting row index leaves them: modality, name, then the
    // width and the level as whole numbers; a number that does not convert
    // stops there, and what was not reached keeps its old value.
    PresetRow fields_for_selection(int index, PresetRow fields) const;

private:
    QVector<PresetRow> rows_;
};

}  // namespace zv
