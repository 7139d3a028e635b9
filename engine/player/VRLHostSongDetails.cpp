/*
 * Looks a song up in one of two libraries and copies its texts and numbers into a details value.
 * The song's isiPodLibrary flag picks the library, and there is no fallback to the other one. Each
 * resolver sets resolved only after it has found an entry, so a failed lookup returns the
 * defaults. The media branch also fills in placeholder names and derives format and sample rate
 * from the asset URL.
 */
#include "VRLHostSongDetails.h"

#include "HighResolutionSongLibrary.h"

#include "audiofile/UrlAsset.h"
#include "mediaplayer/MPMediaItem.h"
#include "mediaplayer/MPMediaPropertyPredicate.h"
#include "mediaplayer/MPMediaQuery.h"
#include "mediaplayer/MediaAssetURL.h"

#include <algorithm>
#include <cctype>

namespace
{

// Text of nothing but blanks, tabs and line breaks gives an empty string. For two blanks, "ab" and
// a newline, first is 2 and last is 3, so two characters are kept.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void resolveHiRes(const VRLSongIdentifier& song, VRLHostSongDetails& details)
{
    SongPropertyPtr record =
        HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithFilePath(song.filePath));
    if (record == nullptr)
        return;
    details.resolved = true;
    details.title = record->title();
    // Only the artist is trimmed here; the other texts are taken as the record gives them, without
    // placeholder names.
    details.validatedArtist = trimmed(record->validatedArtist());
    details.validatedAlbumTitle = record->validatedAlbumTitle();
    details.validatedAlbumArtist = record->validatedAlbumArtist();
    details.format = record->format();
    details.filePath = record->filePath().value_or(std::string());
    details.sampleRate = record->sampleRate();
    details.playbackDuration = record->playbackDuration();
}

void resolveMedia(const VRLSongIdentifier& song, VRLHostSongDetails& details)
{
    MPMediaQuery query = MPMediaQuery::songsQuery();
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(MPMediaPropertyValue(song.songID),
                                                                          MPMediaItemPropertyPersistentID));
    const auto items = query.items();
    if (items.empty())
        return;
    const MPMediaItem& item = *items.front();
    details.resolved = true;
    details.title = item.title().value_or(std::string());
    // The trimmed artist is kept apart from its placeholder because the album artist may fall back
    // to it below.
    const std::string artist = trimmed(item.artist().value_or(std::string()));
    details.validatedArtist = artist.empty() ? "Unknown Artist" : artist;
    const std::string album = item.albumTitle().value_or(std::string());
    details.validatedAlbumTitle = album.empty() ? "Unknown Album" : album;
    std::string albumArtist = item.albumArtist().value_or(std::string());
    // A missing album artist becomes "Various Artists" for a compilation, else the track's artist,
    // and "Unknown Artist" if that is empty too.
    if (albumArtist.empty())
        albumArtist = item.isCompilation() ? "Various Artists" : artist;
    details.validatedAlbumArtist = albumArtist.empty() ? "Unknown Artist" : albumArtist;
    details.playbackDuration = item.playbackDuration();
    const std::string url = item.assetURL().value_or(std::string());
    // For media items this field holds the asset URL, not a file system path.
    details.filePath = url;
    uint64_t id = 0;
    std::string extension;
    if (mediaplayer::parseAssetURL(url, id, extension)) {
        // The extension doubles as the format name, so "m4a" becomes "M4A". The unsigned char
        // parameter matters because toupper is undefined for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        details.format = extension;
    }
    std::string path;
    // The sample rate comes from the first format description of the first audio track, with any
    // fraction cut off. It stays 0 when the URL does not resolve or no such description exists.
    if (mediaplayer::resolveAssetURL(url, path)) {
        const auto tracks = audiofile::tracksWithMediaType(audiofile::urlAssetTracks("file://" + path),
                                                           audiofile::kMediaTypeAudio);
        if (!tracks.empty() && !tracks.front().formatDescriptions.empty())
            details.sampleRate = static_cast<uint64_t>(tracks.front().formatDescriptions.front().sampleRate);
    }
}

} // namespace

VRLHostSongDetails VRLHostSongDetails::resolve(const VRLSongIdentifier& song)
{
    VRLHostSongDetails details;
    if (song.isiPodLibrary)
        resolveMedia(song, details);
    else
        resolveHiRes(song, details);
    return details;
}
