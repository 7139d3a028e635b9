#pragma once
// The artwork of a list row, fetched off the main thread and applied only to the cell that still shows that
// row. A cell holds one VRLArtworkTicket; each fill issues a new ticket (the row's song identifier and a
// generation number that grows with every fill). The look-up runs on the screen's serial queue, and its image
// is applied on the main thread only when the cell still carries the same ticket, so a cell reused for another
// row never shows the artwork of the row it left.
#include "app/library/ArtworkSize.h"

#include "platform/dispatch/Dispatch.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class SongLibrary;

class VRLArtworkTicket
{
public:
    /// What a look-up carries: the row's song and the cell's generation when the row was filled.
    struct Ticket {
        uint64_t songIdentifier = 0;
        uint64_t generation = 0;
        bool operator==(const Ticket&) const = default;
    };

    /// A new ticket for the row's song (main thread); every ticket issued before it stops matching.
    Ticket issue(uint64_t songIdentifier);
    /// The cell no longer shows any row (main thread): every ticket stops matching.
    void invalidate();
    /// True when the cell still carries the ticket (main thread).
    bool matches(const Ticket& ticket) const;
    /// A cheap hint that may be read on any thread: false once a newer ticket was issued, so a queued look-up
    /// for a row the cell already left can skip reading the file. The main-thread test remains the decision.
    bool mayStillMatch(const Ticket& ticket) const
    {
        return generation.load(std::memory_order_relaxed) == ticket.generation;
    }

    /// Fetches the song's artwork on the queue and hands it to apply on the main queue when the ticket still
    /// matches and the holder still exists. When the library finds no image, fallback is handed instead when it
    /// is valid; with no image at all, apply is not called. The holder is held weakly.
    static void request(const std::shared_ptr<VRLArtworkTicket>& holder, const Ticket& ticket, dispatch::Queue& queue,
                        SongLibrary& library, ArtworkSize preferredSize, juce::Image fallback,
                        std::function<void(const juce::Image&)> apply);

private:
    uint64_t songIdentifier = 0;
    std::atomic<uint64_t> generation{0};
};
