#include "app/browser/VRLArtworkTicket.h"

#include "app/library/SongLibrary.h"

VRLArtworkTicket::Ticket VRLArtworkTicket::issue(uint64_t identifier)
{
    songIdentifier = identifier;
    const uint64_t next = generation.load(std::memory_order_relaxed) + 1;
    generation.store(next, std::memory_order_relaxed);
    return Ticket{identifier, next};
}

void VRLArtworkTicket::invalidate()
{
    songIdentifier = 0;
    generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool VRLArtworkTicket::matches(const Ticket& ticket) const
{
    return ticket.generation == generation.load(std::memory_order_relaxed) && ticket.songIdentifier == songIdentifier;
}

void VRLArtworkTicket::request(const std::shared_ptr<VRLArtworkTicket>& holder, const Ticket& ticket,
                               dispatch::Queue& queue, SongLibrary& library, ArtworkSize preferredSize,
                               juce::Image fallback, std::function<void(const juce::Image&)> apply)
{
    std::weak_ptr<VRLArtworkTicket> weak = holder;
    queue.async(
        [weak, ticket, &library, preferredSize, fallback = std::move(fallback), apply = std::move(apply)]() mutable {
            {
                const std::shared_ptr<VRLArtworkTicket> alive = weak.lock();
                if (alive == nullptr || !alive->mayStillMatch(ticket))
                    return;
            }
            juce::Image image = library.retrieveSongArtwork(ticket.songIdentifier, preferredSize);
            if (!image.isValid())
                image = fallback;
            if (!image.isValid())
                return;
            dispatch::mainQueue().async([weak, ticket, image, apply = std::move(apply)] {
                const std::shared_ptr<VRLArtworkTicket> alive = weak.lock();
                if (alive != nullptr && alive->matches(ticket))
                    apply(image);
            });
        });
}
