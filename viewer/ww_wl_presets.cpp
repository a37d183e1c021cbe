/*
 * Picks a modality's presets for the window/level menu and captions each one with its name
 * followed by its width and level.
 */
#include "viewer/ww_wl_presets.h"

QVector<int> presets_for_modality(const QVector<_WW_WL>& presets, const QString& modality)
{
    QVector<int> found;
    for (int k = 0; k < presets.size(); ++k)
        if (presets[k].modality == modality)
            found.append(k);
    return found;
}

QString preset_caption(const _WW_WL& preset)
{
    return preset.name + QStringLiteral(" [ WW=") + QString::number(preset.ww) + QStringLiteral(" \\ WL=") +
           QString::number(preset.wl) + QStringLiteral(" ]");
}
