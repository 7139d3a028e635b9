#include "app/library/SongProperty.h"

#include "platform/foundation/Bundle.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <random>

namespace
{

// 16 random bytes from the kernel, fetched in blocks per thread (records are made by the thousand when a
// catalogue loads); std::random_device only when getrandom is unavailable.
std::array<uint8_t, 16> randomBytes()
{
    constexpr size_t kBlock = 1024;
    thread_local std::array<uint8_t, kBlock> pool{};
    thread_local size_t used = kBlock;
    if (used + 16 > kBlock) {
        size_t filled = 0;
        while (filled < kBlock) {
            const ssize_t n = ::getrandom(pool.data() + filled, kBlock - filled, 0);
            if (n <= 0)
                break;
            filled += static_cast<size_t>(n);
        }
        if (filled < kBlock) {
            std::random_device device;
            for (size_t i = filled; i < kBlock; ++i)
                pool[i] = static_cast<uint8_t>(device());
        }
        used = 0;
    }
    std::array<uint8_t, 16> bytes{};
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(used), 16, bytes.begin());
    // Each block of bytes is handed out once.
    std::fill_n(pool.begin() + static_cast<std::ptrdiff_t>(used), 16, uint8_t{0});
    used += 16;
    return bytes;
}

uint64_t readLittleEndian64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

} // namespace

uint64_t SongProperty::uniqueID()
{
    for (;;) {
        // A version-4 UUID in its standard byte order.
        std::array<uint8_t, 16> uuid = randomBytes();
        uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);
        uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
        const uint64_t value = readLittleEndian64(uuid.data()) ^ readLittleEndian64(uuid.data() + 8);
        // 0 means "no identifier" everywhere, so it is never handed out.
        if (value != 0)
            return value;
    }
}

SongProperty::SongProperty() : identifier_(uniqueID()) {}

SongProperty::SongProperty(const SongProperty& other)
    : identifier_(other.identifier()), albumIdentifier_(other.albumIdentifier()),
      artistIdentifier_(other.artistIdentifier()), category_(other.category_), filePath_(other.filePath_),
      artworkPath_(other.artworkPath_), title_(other.title_), sortTitle_(other.sortTitle_), artist_(other.artist_),
      sortArtist_(other.sortArtist_), albumTitle_(other.albumTitle_), sortAlbumTitle_(other.sortAlbumTitle_),
      albumArtist_(other.albumArtist_), sortAlbumArtist_(other.sortAlbumArtist_), compilation_(other.compilation_),
      playbackDuration_(other.playbackDuration_), discNumber_(other.discNumber_), trackNumber_(other.trackNumber_),
      genre_(other.genre_), composer_(other.composer_), sortComposer_(other.sortComposer_), year_(other.year_),
      format_(other.format_), sampleRate_(other.sampleRate_), bitDepth_(other.bitDepth_), bitRate_(other.bitRate_),
      isLossless_(other.isLossless_)
{
}

SongProperty& SongProperty::operator=(const SongProperty& other)
{
    if (this != &other) {
        SongProperty copied(other);
        identifier_.store(copied.identifier(), std::memory_order_relaxed);
        albumIdentifier_.store(copied.albumIdentifier(), std::memory_order_relaxed);
        artistIdentifier_.store(copied.artistIdentifier(), std::memory_order_relaxed);
        category_ = copied.category_;
        filePath_ = std::move(copied.filePath_);
        artworkPath_ = std::move(copied.artworkPath_);
        title_ = std::move(copied.title_);
        sortTitle_ = std::move(copied.sortTitle_);
        artist_ = std::move(copied.artist_);
        sortArtist_ = std::move(copied.sortArtist_);
        albumTitle_ = std::move(copied.albumTitle_);
        sortAlbumTitle_ = std::move(copied.sortAlbumTitle_);
        albumArtist_ = std::move(copied.albumArtist_);
        sortAlbumArtist_ = std::move(copied.sortAlbumArtist_);
        compilation_ = copied.compilation_;
        playbackDuration_ = copied.playbackDuration_;
        discNumber_ = copied.discNumber_;
        trackNumber_ = copied.trackNumber_;
        genre_ = std::move(copied.genre_);
        composer_ = std::move(copied.composer_);
        sortComposer_ = std::move(copied.sortComposer_);
        year_ = copied.year_;
        format_ = std::move(copied.format_);
        sampleRate_ = copied.sampleRate_;
        bitDepth_ = copied.bitDepth_;
        bitRate_ = copied.bitRate_;
        isLossless_ = copied.isLossless_;
    }
    return *this;
}

SongPropertyPtr SongProperty::copy() const
{
    return std::make_shared<SongProperty>(*this);
}

void SongProperty::setIdentifier(uint64_t value)
{
    identifier_.store(value != 0 ? value : uniqueID(), std::memory_order_relaxed);
}

std::string SongProperty::validatedAlbumTitle() const
{
    std::string title = albumTitle_;
    if (title.empty() && filePath_.has_value()) {
        // The name of the folder that holds the file: the component before the last one.
        const std::string& path = *filePath_;
        const size_t lastSlash = path.find_last_of('/');
        if (lastSlash != std::string::npos) {
            std::string folder = path.substr(0, lastSlash);
            while (!folder.empty() && folder.back() == '/')
                folder.pop_back();
            const size_t previous = folder.find_last_of('/');
            title = previous == std::string::npos ? folder : folder.substr(previous + 1);
        }
    }
    return title.empty() ? _localizableString_UnknownAlbum() : title;
}

std::string SongProperty::validatedAlbumArtist() const
{
    std::string result = albumArtist_;
    if (result.empty())
        result = compilation_ ? _localizableString_VariousArtists() : artist_;
    return result.empty() ? _localizableString_UnknownArtist() : result;
}

std::string SongProperty::validatedArtist() const
{
    return artist_.empty() ? _localizableString_UnknownArtist() : artist_;
}

// The stand-in names are the user's language's, as every other text the screens show.
std::string SongProperty::_localizableString_VariousArtists()
{
    return platform::Bundle::mainBundle().localizedString("Various Artists");
}

std::string SongProperty::_localizableString_UnknownAlbum()
{
    return platform::Bundle::mainBundle().localizedString("Unknown Album");
}

std::string SongProperty::_localizableString_UnknownArtist()
{
    return platform::Bundle::mainBundle().localizedString("Unknown Artist");
}
