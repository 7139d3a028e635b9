#pragma once
// The song reader the playback host plays through: a song reader whose sections count as tracks, so a song
// structure holding several songs one after the other plays as one continuous input while the per-track
// operations report and seek within each song. Also tests whether opened files can play as one gapless
// group, and opens such a group with a merged track record.
// Threads (the rules of CAudioPlayerInput.h): setCurrentTrack, nextTrack, seekTrack, seekTrackPercent and
// seekTrackSeconds may come from any thread but the render thread; they take the stream lock, so they wait for
// a read in progress (at most one call) and never change the section a read is reading. getCurrentTrack,
// getTrackCount and the per-track lengths and positions never wait. openSongs and close are the owner's.
#include "engine/foundation/song/CSongRead.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Melvane
{
class TrackInfo;
}

class CGaplessSongRead : public CSongRead
{
public:
    CGaplessSongRead();
    ~CGaplessSongRead() override;

    /// True when there are at least two inputs, all file readers, whose records agree in format name, sample
    /// rate, bits per sample and channel count (compressed sources allowed).
    static bool canPlayGapless(const std::vector<CAudioPlayerInput*>& inputs);
    /// Opens opened file readers as one input, one track (section) per file, and builds the merged record
    /// (texts of the first file, numbers of the whole group, markers of every file at their place in the
    /// group). False, with the reader closed, when the list is empty, an input is not a file reader, a file
    /// cannot be opened again or the files disagree in sample rate.
    bool openSongs(const std::vector<CAudioPlayerInput*>& inputs, bool rebuildMarkers);
    /// The record made by the last openSongs, owned by the reader; null otherwise.
    const Melvane::TrackInfo* getMergedInfo() const { return mergedInfo.get(); }

    /// Closes the song, drops the merged record and goes back to track 0.
    void close() override;

    int setCurrentTrack(int track) override;
    int getCurrentTrack() override;
    /// Moves the current track on (not past the last); the read position is not moved.
    int nextTrack() override;
    int getTrackCount() override;
    int64_t getTrackFrameCount(int track) override;
    int64_t getTrackPosition(int track) override;
    /// Makes the track current and seeks it to frame; the tracks after it go back to 0.
    int64_t seekTrack(int track, int64_t frame) override;
    double getTrackLengthSeconds(int track) override;
    void getTrackLengthHms(int track, int& hours, int& minutes, float& seconds) override;
    double getTrackProgressPercent(int track) override;
    double getTrackPositionSeconds(int track) override;
    void getTrackPositionHms(int track, int& hours, int& minutes, float& seconds) override;
    double seekTrackPercent(int track, double percent) override;
    double seekTrackSeconds(int track, double seconds) override;

    /// Makes reads end with the end of the given track, as if the song ended there (a negative track: with the
    /// last track, the default; close lifts it). A track before the one being read counts as that one, so what
    /// was read already stays consistent. The tracks after it stay open: lifting the limit before the reads
    /// reach it lets them go on into the next track without a gap. Any thread but the render thread.
    void setPlayThroughTrack(int track);
    /// The track that reads end with; -1 when they end with the last track.
    int getPlayThroughTrack() const { return static_cast<int>(playThroughTrack.load(std::memory_order_acquire)); }
    /// The frames left up to the end of the play-through track.
    int64_t getRemainingFrames() override;
    int64_t readFloat(float* const* planes, int64_t frames, int64_t offset) override;
    int64_t readInt32(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;

private:
    bool isTrack(int track) const { return track >= 0 && static_cast<size_t>(track) < groups.size(); }

    std::unique_ptr<Melvane::TrackInfo> mergedInfo;
    /// Frames (bits for readDsd) a read may take before the play-through track ends.
    int64_t readableFrames(int64_t wanted);

    std::atomic<int64_t> currentTrack{0};
    std::atomic<int64_t> playThroughTrack{-1};
};
