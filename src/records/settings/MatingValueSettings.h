#pragma once

#include <QByteArray>
#include <QString>

// Composite mate-ranking weights and limits of a document, with its KV weightings as text.
struct MatingValueSettings
{
    MatingValueSettings() = default;

    double offspringInbreedingLimit = 0.1;
    double puLimit = 0.5;
    double parentalMKWeight = 0.0;
    double parentalKVWeight = 0.0;
    double parentalMKDeltaWeight = 3.0;
    double offspringGDDeltaWeight = 7.0;
    double offspringGVDeltaWeight = 0.0;
    double parentalGUWeight = 4.0;
    double parentalPUWeight = 1.0;
    double offspringInbreedingWeight = 3.0;
    QString kvWeightsText;

    // Doubles equal within 1e-12 (values that went through a spin box), texts exactly.
    bool operator==(const MatingValueSettings& other) const;
    bool operator!=(const MatingValueSettings& other) const { return !(*this == other); }
};

// The "MATE" block of the view settings.
QByteArray SaveMatingValueSettings(const MatingValueSettings& settings);
// False on a wrong tag or version, a stream error, or a value outside what the dialog accepts; the
// settings are changed only on success.
bool LoadMatingValueSettings(MatingValueSettings* settings, const QByteArray& block);
