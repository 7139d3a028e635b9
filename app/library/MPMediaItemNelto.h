#pragma once
// Media items seen with the vocabulary of the hi-res library's songs: texts that are never empty, the audio
// format, rate, bit rate, bit depth and losslessness read from the item's asset (opened anew on every call),
// the year and the sort keys, and the two tests the media-library screens make before they offer or copy a
// song. Nothing is reported: missing information gives the empty or fixed texts, 0 or false.
#include "platform/mediaplayer/MPMediaItem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace MPMediaItemNelto
{

/// True unless the item says it is a cloud item (true when it does not say).
bool canCopyToDocumentsFolder(const MPMediaItem& item);
/// True when the item is not a cloud item, its media type is audio (below 256) and it has an asset URL.
bool isExportable(const MPMediaItem& item);

/// The title, or the empty text.
std::string validatedTitle(const MPMediaItem& item);
/// The album title, or "Unknown Album" when it is absent or empty.
std::string validatedAlbumTitle(const MPMediaItem& item);
/// The artist, or "Unknown Artist" when it is absent or empty.
std::string validatedArtist(const MPMediaItem& item);
/// The album artist; when absent or empty, "Various Artists" for a compilation, else validatedArtist;
/// "Unknown Artist" when still empty.
std::string validatedAlbumArtist(const MPMediaItem& item);

/// "MP3", "AAC", "ALAC", "FLAC", "WAV" or "AIFF" (linear PCM by the asset URL's extension: "wav" or "bwf" give
/// "WAV", "aif" gives "AIFF", anything else "WAV"); "Unknown" for another format or without a description.
std::string format(const MPMediaItem& item);
/// The asset's sample rate in Hz, truncated; 0 without a description.
uint32_t sampleRate(const MPMediaItem& item);
/// Bits per second: the audio track's estimated data rate, else the audio file's bit rate, else its data
/// bytes x 8 x rate / frames. Always a finite number from 0 to 4294967295; 0 without an asset URL.
float bitRate(const MPMediaItem& item);
/// Bits per channel when the description has them; for Apple Lossless and FLAC by the flags (0 and 1 give 16,
/// 2 gives 20, 3 gives 24, others 32); 32 for the lossy formats; 0 without a description.
uint32_t bitDepth(const MPMediaItem& item);
/// True for Apple Lossless, FLAC and linear PCM.
bool isLossless(const MPMediaItem& item);

/// The "year" property when it is a number, else 0.
int64_t year(const MPMediaItem& item);
std::optional<std::string> sortTitle(const MPMediaItem& item);
std::optional<std::string> sortArtist(const MPMediaItem& item);
std::optional<std::string> sortAlbumTitle(const MPMediaItem& item);
std::optional<std::string> sortAlbumArtist(const MPMediaItem& item);
std::optional<std::string> sortComposer(const MPMediaItem& item);

/// The stand-in texts, in the user's language.
std::string _localizableString_VariousArtists();
std::string _localizableString_UnknownAlbum();
std::string _localizableString_UnknownArtist();
std::string _localizableString_UnknownFormat();

} // namespace MPMediaItemNelto
