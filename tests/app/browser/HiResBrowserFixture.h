#pragma once
// A generated hi-res library for the browser's list tests: tagged DSF files (ID3 frames, so every sort field can
// be set) and WAV files (RIFF INFO items, any length and rate) written into a private Documents folder, read by a
// real HighResolutionSongLibrary that stands in as the shared one.
#include "app/library/AlbumQuery.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/VRLDocumentFileNotifier.h"
#include "app/library/VRLDocumentsFileMonitor.h"

#include "tests/support/LibraryFixtures.h"
#include "tests/support/XdgSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace browsertest
{

using librarytest::Id3Frames;
using librarytest::InfoItems;
using librarytest::pngPicture;

/// A stereo DSF file of the rate (10 ms) with an ID3v2.3 tag of the frames and, when given, a PNG picture.
inline void writeDsf(const std::filesystem::path& path, const Id3Frames& frames, uint32_t sampleRate = 2822400,
                     const std::vector<uint8_t>& png = {})
{
    librarytest::writeTaggedDsf(path, frames, png, sampleRate, "image/png");
}
/// A 16-bit stereo WAV file of a tone, of the rate and length, with the INFO items.
inline void writeWav(const std::filesystem::path& path, const InfoItems& items, uint32_t sampleRate = 8000,
                     double seconds = 0.05)
{
    librarytest::writeTaggedWav(path, items, sampleRate, seconds);
}

/// A hi-res library on its own monitor over the sandbox's Documents; the shared library while it lives.
class Library
{
public:
    Library();
    ~Library();
    /// Lists the folder and parses the files on this thread.
    void scan();
    /// Watches Documents as the application does: a file that goes or comes reaches the screens as
    /// "VRLHiResSongsUpdated" through the document notifier (the first look posts it once as well).
    void watch();
    HighResolutionSongLibrary& get() { return *library; }
    /// The record of a file (path relative to Documents); null when none.
    SongPropertyPtr song(const std::string& relative);

private:
    std::unique_ptr<VRLDocumentsFileMonitor> monitor;
    std::unique_ptr<HighResolutionSongLibrary> library;
    std::unique_ptr<VRLDocumentFileNotifier> notifier;
};

/// The catalogue the list tests share (relative paths under Documents):
/// - Tags/*.dsf, 2.8224 MHz: titles with a leading "The", a lower-case title, a sort title of another letter,
///   a title of punctuation only, a kana title, a title in parentheses, a title of digits; the album artists
///   "The Beatles" and "Beatles", "Davis, Miles"; two compilations titled "The Hits" and "Hits"; the genres
///   "Jazz", "rock", "Rock", "*Blues" and "ジャズ"; composers with and without sort texts, one in kana.
/// - Plain/*.wav: tones of known lengths at 8 kHz, 44.1 kHz and 96 kHz with INFO titles and genres.
void writeCatalogue(const std::filesystem::path& documents);

/// An in-memory library of given records (every song present, nothing deletable): for orders that tags
/// written to files cannot reach (years) and for records without files.
class MemoryLibrary : public SongLibrary
{
public:
    SongArray songs;
    AlbumArray albums;
    SongArray allSongs() override { return songs; }
    AlbumArray allAlbums() override { return albums; }
    AlbumArray queryAlbums(const AlbumQuery& query) override;
    bool existSong(uint64_t identifier) override;
};

/// LC_ALL set for the length of a test: set() keeps what was there, restore() puts it back (or unsets it).
class LocaleOverride
{
public:
    void set(const char* locale)
    {
        const char* old = std::getenv("LC_ALL");
        saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("LC_ALL", locale, 1);
    }
    void restore()
    {
        if (saved)
            setenv("LC_ALL", saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> saved;
};

/// Every file below a folder with its size, for checking that nothing else changed.
std::map<std::string, uintmax_t> filesBelow(const std::filesystem::path& folder);
/// The files of `before` (taken by filesBelow) that are no longer below the folder; a file still there with
/// another size fails the running test.
std::vector<std::string> filesGone(const std::filesystem::path& folder, const std::map<std::string, uintmax_t>& before);

} // namespace browsertest
