#pragma once
// Remote-control events (media keys, desktop media widgets): the stand-in for the platform's remote-control
// events. Sources (the MPRIS service) post events from any thread; each is delivered on the main queue to the
// receiver that began receiving last, or dropped when none is receiving.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform
{

/// Event types: only remote-control events (2) come from here.
enum class RemoteControlEventType : int { Touches = 0, Motion = 1, RemoteControl = 2 };

/// Subtypes of remote-control events, with the platform's values. ChangePlaybackPosition carries a position in
/// seconds (a desktop client set or moved the position); ChangeVolume carries a volume 0..1 (a desktop client set
/// the player's volume).
enum class RemoteControlSubtype : int {
    None = 0,
    Play = 100,
    Pause = 101,
    Stop = 102,
    TogglePlayPause = 103,
    NextTrack = 104,
    PreviousTrack = 105,
    BeginSeekingBackward = 106,
    EndSeekingBackward = 107,
    BeginSeekingForward = 108,
    EndSeekingForward = 109,
    ChangePlaybackPosition = 200,
    ChangeVolume = 201,
};

struct RemoteControlEvent {
    RemoteControlEventType type = RemoteControlEventType::RemoteControl;
    RemoteControlSubtype subtype = RemoteControlSubtype::None;
    double positionSeconds = 0.0; ///< ChangePlaybackPosition only
    double volume = 0.0;          ///< ChangeVolume only, 0..1
};

class RemoteCommandCenter
{
public:
    using Receiver = std::function<void(const RemoteControlEvent&)>;
    using Token = uint64_t;

    static RemoteCommandCenter& shared();

    /// A receiver begins receiving events (on the main thread); it takes them over from any earlier one until it
    /// ends. Returns a token for endReceivingRemoteControlEvents.
    Token beginReceivingRemoteControlEvents(Receiver receiver);
    /// The receiver stops receiving; the one that began before it receives again. Unknown tokens are ignored.
    void endReceivingRemoteControlEvents(Token token);
    /// True while some receiver is receiving.
    bool isReceiving() const;

    /// Delivers an event on the main queue to the receiver receiving at that moment. Any thread.
    void post(const RemoteControlEvent& event);

private:
    struct Entry {
        Token token;
        Receiver receiver;
    };
    mutable std::mutex mutex;
    std::vector<Entry> receivers;
    Token nextToken = 1;
};

} // namespace platform
