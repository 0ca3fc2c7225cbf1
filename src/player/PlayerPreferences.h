#pragma once
// The player settings a student chooses once and keeps: the speed (one of the fixed list), the
// volume, the level the volume had before it was muted, and the picture's quality (automatic or
// a height). Kept in the preferences store, so
// every new player takes them, in every chapter and after a restart. A stored value that is not
// one of these (another speed, text, a number out of range) counts as none.

#include <QString>

namespace varnelo {

class Preferences;

class PlayerPreferences
{
public:
    static inline const QString kSpeedKey = QStringLiteral("player_speed");
    static inline const QString kVolumeKey = QStringLiteral("player_volume");
    static inline const QString kLevelBeforeMuteKey = QStringLiteral("player_volume_before_mute");
    static inline const QString kQualityKey = QStringLiteral("player_quality");
    // The tallest picture a kept quality may name.
    static constexpr int kHighestQuality = 4320;

    explicit PlayerPreferences(Preferences &store);

    // 1.0 when none is kept.
    double speed() const;
    // 0 to 1; 1.0 when none is kept.
    double volume() const;
    // Above 0, up to 1: what unmuting goes back to; 1.0 when none is kept.
    double levelBeforeMute() const;
    // 0 (automatic) when none is kept; else a height, 1 to kHighestQuality.
    int quality() const;

    // A write the store refuses is logged; the player goes on with the value.
    void setSpeed(double speed);
    void setVolume(double volume);
    void setLevelBeforeMute(double volume);
    void setQuality(int height);

private:
    void write(const QString &key, double value);

    Preferences &m_store;
};

} // namespace varnelo
