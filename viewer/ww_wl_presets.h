#pragma once
// The window/level preset menu's contents: which presets belong to a modality
// and how each one is captioned.
#include "records/global_records.h"

#include <QString>
#include <QVector>

// Indexes of the presets whose modality equals the given one exactly (letter
// case counts), in array order.
QVector<int> presets_for_modality(const QVector<_WW_WL>& presets, const QString& modality);

// name + " [ WW=" + width + " \ WL=" + level + " ]", numbers in decimal.
QString preset_caption(const _WW_WL& preset);
