#pragma once
// Audio-session events that Linux does not deliver by itself. Interruptions have no source here: tests (and a
// later integration) post them through postInterruption, as a notification on the default notification centre, on
// the posting thread, with the type as text under its key. (Route changes are posted by AudioSession when the
// route's device is lost and by the sound-card monitor.)
namespace session
{

inline constexpr const char* AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr const char* AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline constexpr int AVAudioSessionInterruptionTypeEnded = 0;
inline constexpr int AVAudioSessionInterruptionTypeBegan = 1;

/// Posts an interruption (began 1, ended 0) on the calling thread.
void postInterruption(int type);

} // namespace session
