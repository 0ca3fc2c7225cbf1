/*
 * Works out what the controls show and turns their input into commands for the player or its
 * engine. List positions, slider fractions and key steps become heights, speeds and seconds here,
 * and the student's choices go to the preferences store when there is one. The quality getters
 * read the engine afresh, so qualityChanged only tells bindings to ask again.
 */
#include "player/PlayerControls.h"

#include "player/PlayerFormat.h"
#include "player/PlayerPreferences.h"

#include <algorithm>
#include <cmath>

namespace varnelo {

PlayerControls::VolumeLevel PlayerControls::volumeLevelOf(double volume)
{
    if (volume == 0)
        return VolumeLevel::Muted;
    return volume < 0.5 ? VolumeLevel::Low : VolumeLevel::High;
}

void PlayerControls::setTimeLeftText(const QString &text)
{
    if (m_timeLeftText == text)
        return;
    m_timeLeftText = text;
    Q_EMIT timeLeftChanged();
}

QString PlayerControls::timeText() const { return PlayerFormat::timeText(position(), duration()); }

double PlayerControls::progress() const { return PlayerFormat::progress(position(), duration()); }

int PlayerControls::speedIndex() const { return int(PlayerFormat::speeds().indexOf(speed())); }

QStringList PlayerControls::speedOptions() const { return PlayerFormat::speedTexts(); }

QStringList PlayerControls::qualityOptions() const
{
    const PlayerEngine *video = engine();
    const QString automatic = QStringLiteral("อัตโนมัติ");
    if (!video)
        return {automatic};
    // The height is added only while automatic is chosen and the engine reports one above 0: at
    // 720 the first entry ends in "(720p)".
    const bool showPlaying = video->chosenVariant() == 0 && video->playingHeight() > 0;
    QStringList options{showPlaying ? automatic + QStringLiteral(" (%1p)").arg(video->playingHeight()) : automatic};
    for (const int height : video->variantHeights())
        options << QStringLiteral("%1p").arg(height);
    return options;
}

int PlayerControls::qualityIndex() const
{
    const PlayerEngine *video = engine();
    if (!video || video->chosenVariant() == 0)
        return 0;
    // Automatic takes entry 0, so the variants sit one further on: with heights 1080 and 720, a
    // chosen 720 is found at 1 and gives 2. A height missing from the list falls back to 0.
    const qsizetype at = video->variantHeights().indexOf(video->chosenVariant());
    return at < 0 ? 0 : int(at) + 1;
}

void PlayerControls::setQualityIndex(int index)
{
    PlayerEngine *video = engine();
    if (!video)
        return;
    const QList<int> heights = video->variantHeights();
    // An index equal to the size is valid: with two heights, 2 picks the last one.
    if (index < 0 || index > heights.size())
        return;
    const int height = index == 0 ? 0 : heights.at(index - 1);
    video->chooseVariant(height);
    if (m_preferences)
        m_preferences->setQuality(height);
}

void PlayerControls::followQuality(PlayerEngine *engine)
{
    if (!engine)
        return;
    // The quality properties draw on these three values and share one signal; a second call for
    // the same engine would connect them twice.
    connect(engine, &PlayerEngine::variantsChanged, this, &PlayerControls::qualityChanged);
    connect(engine, &PlayerEngine::chosenVariantChanged, this, &PlayerControls::qualityChanged);
    connect(engine, &PlayerEngine::playingHeightChanged, this, &PlayerControls::qualityChanged);
}

void PlayerControls::setSpeedIndex(int index)
{
    if (index >= 0 && index < PlayerFormat::speeds().size())
        setSpeed(PlayerFormat::speeds().at(index));
}

void PlayerControls::seekToFraction(double fraction) { seekTo(PlayerFormat::seekTarget(fraction, duration())); }

void PlayerControls::seekBy(double seconds)
{
    // std::max would turn a NaN sum into 0 and jump to the start.
    if (!std::isfinite(seconds))
        return;
    double target = std::max(0.0, position() + seconds);
    // The upper bound applies only once the length is known: 10 seconds on from 95 in a video of
    // 100 gives 100.
    if (duration() > 0)
        target = std::min(target, duration());
    seekTo(target);
}

void PlayerControls::muteOrRestore()
{
    const double level = volume();
    // Read before muting, as volume() no longer tells the level afterwards. It is kept in both
    // places, and on restoring the store's level wins over the member.
    if (level > 0) {
        m_levelBeforeMute = level;
        if (m_preferences)
            m_preferences->setLevelBeforeMute(level);
        setVolume(0);
        return;
    }
    setVolume(m_preferences ? m_preferences->levelBeforeMute() : m_levelBeforeMute);
}

void PlayerControls::rememberSpeed(double speed)
{
    if (m_preferences)
        m_preferences->setSpeed(speed);
}

void PlayerControls::rememberVolume(double volume)
{
    if (m_preferences)
        m_preferences->setVolume(volume);
}

} // namespace varnelo
