#pragma once
// The song record of a library: one audio file with its identifiers, path, titles, sort keys, numbers and
// audio format. Records are shared by reference (std::shared_ptr) between the library's lists, albums,
// artists, query results and screens.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SongProperty;
using SongPropertyPtr = std::shared_ptr<SongProperty>;
using SongArray = std::vector<SongPropertyPtr>;

/// A text that may be absent (the platform's nil), as distinct from the empty text.
using OptionalText = std::optional<std::string>;

class SongProperty
{
public:
    /// A new identifier: the two halves of a random UUID, read little-endian, exclusive-ORed. Never 0.
    static uint64_t uniqueID();

    /// A record with a freshly drawn identifier, album and artist identifiers 0, texts unset, numbers 0 and
    /// flags false.
    SongProperty();
    /// Copies every stored property, the identifier included.
    SongProperty(const SongProperty& other);
    SongProperty& operator=(const SongProperty& other);
    /// A new record equal to this one.
    SongPropertyPtr copy() const;

    /// The song's library identifier; never 0.
    uint64_t identifier() const { return identifier_.load(std::memory_order_relaxed); }
    /// Stores the identifier; 0 stores a freshly drawn one instead.
    void setIdentifier(uint64_t value);
    /// The identifier of the album that holds the song; 0 until the library groups its songs.
    uint64_t albumIdentifier() const { return albumIdentifier_.load(std::memory_order_relaxed); }
    void setAlbumIdentifier(uint64_t value) { albumIdentifier_.store(value, std::memory_order_relaxed); }
    /// The identifier of the artist that holds the song; 0 until grouping.
    uint64_t artistIdentifier() const { return artistIdentifier_.load(std::memory_order_relaxed); }
    void setArtistIdentifier(uint64_t value) { artistIdentifier_.store(value, std::memory_order_relaxed); }

    /// Kind of library that made the record: 2 parsed by the hi-res library, 0 loaded from the cache.
    int32_t category() const { return category_; }
    void setCategory(int32_t value) { category_ = value; }

    /// Path relative to the Documents folder, "/" between folders; may be absent.
    const OptionalText& filePath() const { return filePath_; }
    void setFilePath(OptionalText value) { filePath_ = std::move(value); }
    /// Absolute path of the file holding an embedded picture, else empty; absent for cached records.
    const OptionalText& artworkPath() const { return artworkPath_; }
    void setArtworkPath(OptionalText value) { artworkPath_ = std::move(value); }

    // Texts that are never absent: unset reads as the empty text.
    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& sortTitle() const { return sortTitle_; }
    void setSortTitle(std::string value) { sortTitle_ = std::move(value); }
    const std::string& artist() const { return artist_; }
    void setArtist(std::string value) { artist_ = std::move(value); }
    const std::string& sortArtist() const { return sortArtist_; }
    void setSortArtist(std::string value) { sortArtist_ = std::move(value); }
    const std::string& albumTitle() const { return albumTitle_; }
    void setAlbumTitle(std::string value) { albumTitle_ = std::move(value); }
    const std::string& sortAlbumTitle() const { return sortAlbumTitle_; }
    void setSortAlbumTitle(std::string value) { sortAlbumTitle_ = std::move(value); }
    const std::string& albumArtist() const { return albumArtist_; }
    void setAlbumArtist(std::string value) { albumArtist_ = std::move(value); }
    const std::string& sortAlbumArtist() const { return sortAlbumArtist_; }
    void setSortAlbumArtist(std::string value) { sortAlbumArtist_ = std::move(value); }

    bool compilation() const { return compilation_; }
    void setCompilation(bool value) { compilation_ = value; }
    /// Length in seconds.
    double playbackDuration() const { return playbackDuration_; }
    void setPlaybackDuration(double value) { playbackDuration_ = value; }
    /// 0 when unknown.
    int64_t discNumber() const { return discNumber_; }
    void setDiscNumber(int64_t value) { discNumber_ = value; }
    /// 0 when unknown.
    int64_t trackNumber() const { return trackNumber_; }
    void setTrackNumber(int64_t value) { trackNumber_ = value; }

    const std::string& genre() const { return genre_; }
    void setGenre(std::string value) { genre_ = std::move(value); }
    const std::string& composer() const { return composer_; }
    void setComposer(std::string value) { composer_ = std::move(value); }
    /// May be absent.
    const OptionalText& sortComposer() const { return sortComposer_; }
    void setSortComposer(OptionalText value) { sortComposer_ = std::move(value); }

    /// 0 when unknown.
    int64_t year() const { return year_; }
    void setYear(int64_t value) { year_ = value; }
    /// Format name as the readers give it ("WAV", "FLAC", "DSF"...).
    const std::string& format() const { return format_; }
    void setFormat(std::string value) { format_ = std::move(value); }
    /// Hz; the 1-bit rate for DSD.
    uint64_t sampleRate() const { return sampleRate_; }
    void setSampleRate(uint64_t value) { sampleRate_ = value; }
    uint64_t bitDepth() const { return bitDepth_; }
    void setBitDepth(uint64_t value) { bitDepth_ = value; }
    uint64_t bitRate() const { return bitRate_; }
    void setBitRate(uint64_t value) { bitRate_ = value; }
    bool isLossless() const { return isLossless_; }
    void setIsLossless(bool value) { isLossless_ = value; }

    /// The album title; else the name of the folder holding the file; else "Unknown Album". The stand-in names
    /// ("Unknown Album", "Various Artists", "Unknown Artist") are localized.
    std::string validatedAlbumTitle() const;
    /// The album artist; else "Various Artists" for a compilation, else the artist; else "Unknown Artist".
    std::string validatedAlbumArtist() const;
    /// The artist, or "Unknown Artist".
    std::string validatedArtist() const;

private:
    static std::string _localizableString_VariousArtists();
    static std::string _localizableString_UnknownAlbum();
    static std::string _localizableString_UnknownArtist();

    // The identifiers are atomic: the library writes the album and artist identifiers while screens may read
    // them on other threads.
    std::atomic<uint64_t> identifier_;
    std::atomic<uint64_t> albumIdentifier_{0};
    std::atomic<uint64_t> artistIdentifier_{0};
    int32_t category_ = 0;
    OptionalText filePath_;
    OptionalText artworkPath_;
    std::string title_;
    std::string sortTitle_;
    std::string artist_;
    std::string sortArtist_;
    std::string albumTitle_;
    std::string sortAlbumTitle_;
    std::string albumArtist_;
    std::string sortAlbumArtist_;
    bool compilation_ = false;
    double playbackDuration_ = 0.0;
    int64_t discNumber_ = 0;
    int64_t trackNumber_ = 0;
    std::string genre_;
    std::string composer_;
    OptionalText sortComposer_;
    int64_t year_ = 0;
    std::string format_;
    uint64_t sampleRate_ = 0;
    uint64_t bitDepth_ = 0;
    uint64_t bitRate_ = 0;
    bool isLossless_ = false;
};
