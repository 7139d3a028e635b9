#pragma once
// Decoded artwork of the songs a screen shows, kept so that a layout pass (a resizing window lays out many times a
// second) shows them again without reading or decoding anything. An image is decoded once per song and size, on
// a serial queue, never on the main thread; the result is stored on the main thread and handed to the owner,
// which shows it only where the same song at the same size is still wanted. Only the entries named by the last
// `retainOnly` stay.
//
// The size is part of an entry's key only for songs of the media library: their item's artwork is drawn at the
// size asked for, while the artwork of a hi-res song is the file's own picture at any size.
//
// Main thread only, except the decoder, which runs on the queue.
#include "app/library/ArtworkSize.h"
#include "app/library/VRLSongIdentifier.h"

#include "platform/dispatch/Dispatch.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class UIImage;

class VRLArtworkImageCache
{
public:
    /// Reads and decodes a song's artwork at a size; a null image means the song has none. Must be thread-safe.
    using Decoder = std::function<juce::Image(const VRLSongIdentifier& song, ArtworkSize size)>;
    /// Told on the main thread that the artwork of a key was stored after a queued decode.
    using Arrival = std::function<void(const std::string& key)>;

    /// The decoder defaults to VRLArtworkRetriever's song artwork; the queue's label names the screen.
    explicit VRLArtworkImageCache(const std::string& queueLabel, Decoder decoder = {});
    ~VRLArtworkImageCache();
    VRLArtworkImageCache(const VRLArtworkImageCache&) = delete;
    VRLArtworkImageCache& operator=(const VRLArtworkImageCache&) = delete;

    /// The key of a song's artwork at a size.
    static std::string keyFor(const VRLSongIdentifier& song, ArtworkSize size);

    /// The stored artwork: nullopt when not decoded yet, a null image when the song has none.
    std::optional<std::shared_ptr<UIImage>> lookup(const std::string& key) const;
    /// Decodes the artwork on the queue unless it is stored or already on its way; `arrival` hears of it.
    void request(const VRLSongIdentifier& song, ArtworkSize size);
    void setArrival(Arrival arrival) { arrived = std::move(arrival); }

    /// Forgets every entry but these keys; queued decodes of other keys are skipped.
    void retainOnly(const std::vector<std::string>& keys);
    /// Entries stored now.
    size_t count() const { return entries.size(); }
    /// Decodes queued or running now (any thread).
    int queuedDecodes() const { return shared->queued.load(); }

private:
    struct Shared {
        std::mutex mutex;
        std::set<std::string> wanted; // keys a queued decode may still serve
        std::atomic<int> queued{0};
    };

    std::shared_ptr<UIImage> store(const std::string& key, const juce::Image& image);

    Decoder decoder;
    Arrival arrived;
    std::map<std::string, std::shared_ptr<UIImage>> entries;
    std::set<std::string> pending;
    std::shared_ptr<Shared> shared;
    std::shared_ptr<dispatch::Queue> queue;
    std::shared_ptr<bool> alive;
};
