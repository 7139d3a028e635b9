#pragma once
// How the system volume finds its mixer element and turns the element's settings into a slider level 0..1 and
// back. Pure functions, so that the choices can be checked without a sound card.
//
// The level follows loudness rather than raw steps: over a range of more than 24 dB the level is the cube root
// of the amplitude relative to the range's top, rescaled so that the range's bottom is 0 (with a silent bottom,
// half way on the slider is an eighth of the amplitude, -18 dB). A range of 24 dB or less, or an element without dB
// information, maps its raw steps linearly.
#include <optional>
#include <string>
#include <vector>

namespace mediaplayer
{

/// What the simple mixer tells about one element.
struct MixerElementInfo {
    std::string name;
    unsigned index = 0;
    bool hasPlaybackVolume = false;
};

/// The element that stands for the system volume: "Master", else "PCM", else the first element with a playback
/// volume (only elements with a playback volume count); -1 when there is none.
int chooseVolumeElement(const std::vector<MixerElementInfo>& elements);

/// An element's playback volume range. dB values are in hundredths of a dB, as ALSA gives them; a minimum at or
/// below ALSA's mute value (-9999999) means the bottom step is silence.
struct MixerVolumeRange {
    long minRaw = 0;
    long maxRaw = 0;
    bool hasDb = false;
    long minDb = 0;
    long maxDb = 0;
};

/// True when the level follows the dB scale (dB information over more than 24 dB), false when it follows the
/// raw steps.
bool levelFollowsDb(const MixerVolumeRange& range);
/// The level 0..1 of a raw value (linear over the raw range; 0 for an empty range).
double levelForRaw(const MixerVolumeRange& range, long raw);
/// The raw value nearest to a level (clamped to 0..1).
long rawForLevel(const MixerVolumeRange& range, double level);
/// The level 0..1 of a dB value (hundredths) on the cube-root scale.
double levelForDb(const MixerVolumeRange& range, long dB);
/// The dB value (hundredths, rounded) of a level (clamped to 0..1); level 0 gives the range's minimum.
long dbForLevel(const MixerVolumeRange& range, double level);

/// The ALSA control device ("hw:<card>") behind an output device's name when the name itself tells it: a card
/// index ("1"), or a card-based PCM such as "hw:1,0", "plughw:CARD=DAC,DEV=0", "sysdefault:CARD=PCH" or
/// "hw:DAC". Empty when the name does not tell (a PCM defined in a configuration, the null sink, a `file` PCM).
std::optional<std::string> mixerDeviceForOutputName(const std::string& outputDevice);

} // namespace mediaplayer
