/*
 * Decodes artwork on a background queue and stores the result on the main thread under a key built
 * from song and size. A request marks its key as pending, which only the main thread uses, and as
 * wanted, which the queue reads under the mutex. The queued job checks wanted before decoding; its
 * main-thread part checks pending before it stores the image and calls the arrival handler.
 * Dropping a key from both sets is how retainOnly calls work off.
 */
#include "app/shell/VRLArtworkImageCache.h"

#include "app/library/VRLArtworkRetriever.h"

#include "platform/ui/UIImage.h"

VRLArtworkImageCache::VRLArtworkImageCache(const std::string& queueLabel, Decoder decode)
    : decoder(std::move(decode)), shared(std::make_shared<Shared>()),
      queue(dispatch::createSerialQueue(queueLabel, &dispatch::globalQueue(dispatch::QueuePriority::High))),
      alive(std::make_shared<bool>(true))
{
    if (!decoder)
        decoder = [](const VRLSongIdentifier& song, ArtworkSize size) {
            return VRLArtworkRetriever::retrieveWithSongInfo(song, size);
        };
}

// Jobs still queued hold their own references to the shared state and the decoder, so they can run
// after the cache has gone.
VRLArtworkImageCache::~VRLArtworkImageCache()
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->wanted.clear(); // queued decodes skip their work
}

std::string VRLArtworkImageCache::keyFor(const VRLSongIdentifier& song, ArtworkSize size)
{
    std::string key = song.isiPodLibrary ? "m|" : "h|";
    key += std::to_string(song.songID);
    if (song.isiPodLibrary)
        key += "|" + std::to_string(size.width) + "x" + std::to_string(size.height);
    // The path goes last because it may contain the separator itself.
    key += "|" + song.filePath;
    return key;
}

std::optional<std::shared_ptr<UIImage>> VRLArtworkImageCache::lookup(const std::string& key) const
{
    auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<UIImage> VRLArtworkImageCache::store(const std::string& key, const juce::Image& image)
{
    std::shared_ptr<UIImage> shown = image.isValid() ? UIImage::imageWithJuceImage(image, 1.0) : nullptr;
    // A missing picture is stored as null, so the song is not decoded again at each request.
    entries[key] = shown;
    return shown;
}

void VRLArtworkImageCache::request(const VRLSongIdentifier& song, ArtworkSize size)
{
    const std::string key = keyFor(song, size);
    if (entries.count(key) != 0 || pending.count(key) != 0)
        return;
    pending.insert(key);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->wanted.insert(key);
    }
    std::weak_ptr<bool> weak = alive;
    ++shared->queued;
    queue->async([this, weak, key, song, size, decode = decoder, state = shared] {
        // Lowers the count on each way out of the job, the early return included.
        struct Done {
            Shared& state;
            ~Done() { --state.queued; }
        } done{*state};
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->wanted.count(key) == 0)
                return; // the screen moved on before the decode began
        }
        juce::Image image = decode(song, size);
        dispatch::mainQueue().async([this, weak, key, image] {
            // Must come before the first use of a member: this may already be destroyed.
            if (weak.lock() == nullptr)
                return;
            // A key dropped and requested again can have two jobs; the first back takes the
            // pending mark and the second stops here.
            if (pending.erase(key) == 0)
                return; // forgotten meanwhile
            if (entries.count(key) == 0)
                store(key, image);
            if (arrived)
                arrived(key);
        });
    });
}

void VRLArtworkImageCache::retainOnly(const std::vector<std::string>& keys)
{
    const std::set<std::string> keep(keys.begin(), keys.end());
    std::erase_if(entries, [&keep](const auto& entry) { return keep.count(entry.first) == 0; });
    // A decode already running is not interrupted; its result is discarded because the mark is
    // gone.
    std::erase_if(pending, [&keep](const std::string& key) { return keep.count(key) == 0; });
    std::lock_guard<std::mutex> lock(shared->mutex);
    std::erase_if(shared->wanted, [&keep](const std::string& key) { return keep.count(key) == 0; });
}
