#include "platform/mediaplayer/MixerVolumeMapping.h"

#include <algorithm>
#include <cmath>

namespace mediaplayer
{

namespace
{

constexpr long kMuteDb = -9999999;            // ALSA's "gain is silence" value (SND_CTL_TLV_DB_GAIN_MUTE)
constexpr long kLinearDbSpan = 24 * 100;      // ranges up to this span follow their raw steps
constexpr double kCubeRootDbDivisor = 6000.0; // 10^(dB/60) is the cube root of the amplitude 10^(dB/20)

double clampLevel(double level)
{
    if (!(level > 0.0)) // also NaN
        return 0.0;
    return level > 1.0 ? 1.0 : level;
}

// The bottom of the range on the cube-root scale, relative to its top; 0 when the bottom is silence.
double bottomOnScale(const MixerVolumeRange& range)
{
    if (range.minDb <= kMuteDb)
        return 0.0;
    return std::pow(10.0, static_cast<double>(range.minDb - range.maxDb) / kCubeRootDbDivisor);
}

bool isDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A card given by index or by its id: digits, or letters, digits, '_' and '-' (ALSA card ids).
bool isCardName(const std::string& text)
{
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    });
}

} // namespace

int chooseVolumeElement(const std::vector<MixerElementInfo>& elements)
{
    for (const char* wanted : {"Master", "PCM"}) {
        for (size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].hasPlaybackVolume && elements[i].name == wanted)
                return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].hasPlaybackVolume)
            return static_cast<int>(i);
    }
    return -1;
}

bool levelFollowsDb(const MixerVolumeRange& range)
{
    return range.hasDb && range.maxDb - range.minDb > kLinearDbSpan;
}

double levelForRaw(const MixerVolumeRange& range, long raw)
{
    if (range.maxRaw <= range.minRaw)
        return 0.0;
    return clampLevel(static_cast<double>(raw - range.minRaw) / static_cast<double>(range.maxRaw - range.minRaw));
}

long rawForLevel(const MixerVolumeRange& range, double level)
{
    if (range.maxRaw <= range.minRaw)
        return range.minRaw;
    return range.minRaw + std::lround(clampLevel(level) * static_cast<double>(range.maxRaw - range.minRaw));
}

double levelForDb(const MixerVolumeRange& range, long dB)
{
    if (range.maxDb <= range.minDb || dB <= range.minDb || dB <= kMuteDb)
        return 0.0;
    const double bottom = bottomOnScale(range);
    const double onScale = std::pow(10.0, static_cast<double>(dB - range.maxDb) / kCubeRootDbDivisor);
    return clampLevel((onScale - bottom) / (1.0 - bottom));
}

long dbForLevel(const MixerVolumeRange& range, double level)
{
    level = clampLevel(level);
    if (level <= 0.0)
        return range.minDb;
    if (level >= 1.0)
        return range.maxDb;
    const double bottom = bottomOnScale(range);
    const double onScale = level * (1.0 - bottom) + bottom;
    const long dB = range.maxDb + std::lround(kCubeRootDbDivisor * std::log10(onScale));
    return std::clamp(dB, range.minDb, range.maxDb);
}

std::optional<std::string> mixerDeviceForOutputName(const std::string& outputDevice)
{
    if (isDigits(outputDevice))
        return "hw:" + outputDevice;
    const size_t colon = outputDevice.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    const std::string plugin = outputDevice.substr(0, colon);
    const std::string args = outputDevice.substr(colon + 1);

    // Keyword form: "CARD=<card>" among the comma-separated arguments, for any card-based PCM.
    size_t start = 0;
    while (start <= args.size()) {
        const size_t comma = args.find(',', start);
        const std::string arg = args.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (arg.rfind("CARD=", 0) == 0) {
            const std::string card = arg.substr(5);
            return isCardName(card) ? std::optional<std::string>("hw:" + card) : std::nullopt;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }

    // Positional form: the first argument is the card, only for the plugins whose first argument is one.
    static const char* const cardFirst[] = {"hw",         "plughw",     "sysdefault", "front",      "rear",
                                            "center_lfe", "side",       "surround21", "surround40", "surround41",
                                            "surround50", "surround51", "surround71", "iec958",     "hdmi",
                                            "dmix",       "dsnoop"};
    if (std::find(std::begin(cardFirst), std::end(cardFirst), plugin) == std::end(cardFirst))
        return std::nullopt;
    const std::string card = args.substr(0, args.find(','));
    return isCardName(card) ? std::optional<std::string>("hw:" + card) : std::nullopt;
}

} // namespace mediaplayer
