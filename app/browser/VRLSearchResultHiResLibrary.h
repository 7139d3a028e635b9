#pragma once
// What the four hi-res search providers share: the library they read (the shared hi-res library unless a test
// gives another), the serial queue of their row artwork ("<application identifier>.search.hires.<section>
// .artworkretriever", drawing on the high-priority global queue), the songs that take part in a search (those
// whose files are present), and the orders of album groups.
#include "app/browser/VLRSearchResult.h"
#include "app/browser/VRLSearchMatcher.h"
#include "app/host/VRLHost.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongLibrary.h"
#include "app/library/StringArticle.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/text/StringCompare.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

template <typename Protocol> class VRLSearchResultHiResLibrary : public Protocol
{
public:
    SongLibrary& library() const { return lib; }
    dispatch::Queue& serialQueue() const { return *serial_queue; }

    /// The songs of the library whose files are present, in the library's order.
    static SongArray presentSongs(SongLibrary& library)
    {
        SongArray present;
        for (SongPropertyPtr& song : library.allSongs())
            if (song != nullptr && library.existSong(song->identifier()))
                present.push_back(std::move(song));
        return present;
    }

    /// Songs by disc, then track (signed), the found order kept between equals.
    static void sortByDiscAndTrack(SongArray& songs)
    {
        std::stable_sort(songs.begin(), songs.end(), [](const SongPropertyPtr& a, const SongPropertyPtr& b) {
            if (a->discNumber() != b->discNumber())
                return a->discNumber() < b->discNumber();
            return a->trackNumber() < b->trackNumber();
        });
    }

    /// Album groups by their first songs: the album title without its article, then the text
    /// "(title)by(album artist)" of both without their articles.
    static void sortAlbums(std::vector<SongArray>& albums)
    {
        std::vector<std::pair<std::string, std::string>> keys;
        keys.reserve(albums.size());
        for (const SongArray& album : albums) {
            const SongProperty& first = *album.front();
            const std::string title = trimArticle(first.albumTitle());
            keys.emplace_back(platformtext::localizedStandardSortKey(title),
                              platformtext::localizedStandardSortKey(
                                  VRLSearchMatcher::albumKey(title, trimArticle(first.albumArtist()))));
        }
        VRLSearchMatcher::sortByKeys(albums, keys);
    }

protected:
    static std::string queueLabel(const std::string& section)
    {
        std::string label = VRLHost::kApplicationIdentifier;
        label.append(".search.hires.").append(section).append(".artworkretriever");
        return label;
    }
    VRLSearchResultHiResLibrary(const std::string& section, SongLibrary& library)
        : lib(library), serial_queue(dispatch::createSerialQueue(queueLabel(section),
                                                                 &dispatch::globalQueue(dispatch::QueuePriority::High)))
    {
    }

    /// Groups matching songs by a key in the order the keys were first met. Albums are keyed by the pair of
    /// their two texts rather than by one joined text, which two different albums could share ("A)by(B" by
    /// "C" and "A" by "B)by(C").
    template <typename Key> class Grouping
    {
    public:
        void add(const Key& key, const SongPropertyPtr& song)
        {
            auto [it, isNew] = index.try_emplace(key, groups.size());
            if (isNew)
                groups.emplace_back();
            groups[it->second].push_back(song);
        }
        std::vector<SongArray> take() { return std::move(groups); }

    private:
        std::map<Key, size_t> index;
        std::vector<SongArray> groups;
    };

private:
    SongLibrary& lib;
    std::shared_ptr<dispatch::Queue> serial_queue;
};
