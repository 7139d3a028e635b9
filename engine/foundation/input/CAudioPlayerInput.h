#pragma once
// The one interface through which the playback engine reads audio: format, length and position (in frames,
// seconds, hours-minutes-seconds and percent), per-track views, markers, tags, and block reads into planes.
// A frame is one sample per channel; for DSD one bit per channel. Plane sets hold one pointer per channel; a
// null pointer skips its channel; offsets count samples (bits for DSD) from the start of each plane.
//
// Threads. An input is read by one thread (a player thread) while others control and watch it:
// - Stream operations may come from any thread: the reads, seek, seekPercent, seekSeconds, seekTrack,
//   seekTrackPercent, seekTrackSeconds, setCurrentTrack and nextTrack. Each takes the input's stream lock, so
//   they run one at a time and no read sees its position, file or section change under it. A file reader's
//   seek does not wait for a read in progress: it records the frame, which the position reports at once, and
//   the next read applies it on the reading thread. The seeks and track changes of the song, channel-group and
//   track readers wait for a read in progress (at most one call), then only record seeks in their file
//   readers; the decoding and file reading a seek needs happen on the reading thread.
// - Queries may come from any thread and never wait for a read: format, lengths, positions (values published
//   after each read and each seek), current track, track count, end of data, markers and tags.
// - Side reads (artwork) use their own file handle and never move the stream.
// - open, close, reopen, setPlayRange, setOutputChannelCount, openSongs, updateFromSongRead and destruction
//   belong to the input's owner and run while no other thread uses the input (a player detaches its input
//   first); they take the stream lock as well, so one that meets a read in progress waits for it.
// The render thread may call a file reader's seek and the queries, but not the other stream operations of a
// composed input (they may wait for a file read): it hands them to the player thread.
#include "engine/foundation/file/CCriticalSection.h"
#include "engine/foundation/input/MetadataTag.h"

#include <cstdint>
#include <vector>

class CAudioPlayerInput
{
public:
    CAudioPlayerInput();
    virtual ~CAudioPlayerInput();
    CAudioPlayerInput(const CAudioPlayerInput&) = delete;
    CAudioPlayerInput& operator=(const CAudioPlayerInput&) = delete;

    // Format.
    virtual uint32_t getSampleRate() = 0;
    virtual uint32_t getBitsPerSample() = 0;
    virtual uint32_t getChannelCount() = 0;
    /// Sample rate x bits x channels, as a 64-bit product.
    virtual uint64_t getBitRate();
    virtual bool isLossless();
    virtual bool isCompressed();
    virtual bool isVariableBitRate();
    virtual bool isFloatingPoint();

    // Length and position of the whole input.
    virtual int64_t getFrameCount() = 0;
    /// max(0, frame count - position).
    virtual int64_t getRemainingFrames();
    virtual int64_t getPosition() = 0;
    virtual int64_t seek(int64_t frame) = 0;
    /// Frame count / sample rate; 0.0 when the rate is 0.
    virtual double getLengthSeconds();
    virtual void getLengthHms(int& hours, int& minutes, float& seconds);
    /// Position seconds / length seconds x 100; 0.0 when the length is not positive.
    virtual double getProgressPercent();
    /// Position / sample rate; 0.0 when the rate is 0.
    virtual double getPositionSeconds();
    virtual void getPositionHms(int& hours, int& minutes, float& seconds);
    /// Seeks to (integer)(percent x 0.01 x frame count); returns the progress the position then gives.
    virtual double seekPercent(double percent);
    /// Seeks to (integer)(seconds x sample rate); returns the position in seconds.
    virtual double seekSeconds(double seconds);

    // Per-track views; single-track inputs ignore the index and act on the whole input.
    virtual int setCurrentTrack(int track);
    virtual int getCurrentTrack();
    virtual int nextTrack();
    virtual int getTrackCount();
    virtual int64_t getTrackFrameCount(int track);
    virtual int64_t getTrackRemainingFrames(int track);
    virtual int64_t getTrackPosition(int track);
    virtual int64_t seekTrack(int track, int64_t frame);
    virtual double getTrackLengthSeconds(int track);
    virtual void getTrackLengthHms(int track, int& hours, int& minutes, float& seconds);
    virtual double getTrackProgressPercent(int track);
    virtual double getTrackPositionSeconds(int track);
    virtual void getTrackPositionHms(int track, int& hours, int& minutes, float& seconds);
    virtual double seekTrackPercent(int track, double percent);
    virtual double seekTrackSeconds(int track, double seconds);

    // Block reads; they return the frames delivered. The defaults deliver silence and return 0.
    /// Float planes; default: zero-fills `frames` samples from offset.
    virtual int64_t readFloat(float* const* planes, int64_t frames, int64_t offset);
    /// Left-justified 32-bit integer planes; default: zero-fills.
    virtual int64_t readInt32(int32_t* const* planes, int64_t frames, int64_t offset);
    /// DSD byte planes, count and offset in bits; default: count / 8 bytes of 0x96 from byte offset / 8.
    virtual int64_t readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset);

    /// Marker positions in frames; default: a shared empty vector.
    virtual const std::vector<int64_t>& getMarkerFrames();
    /// The input's tag record; default: its own.
    virtual MetadataTag& getMetadataTag();
    virtual bool isEndOfData();
    virtual bool isPreparing();
    virtual void prepare();
    virtual float getPrepareProgress();
    virtual bool isOnOpticalDisc() = 0;
    /// Reopens the input by path with the same play range; true on success.
    virtual bool reopen() = 0;
    /// Always 0.
    virtual int64_t getReserved();

    /// The shared empty marker vector.
    static const std::vector<int64_t>& emptyMarkerFrames();

protected:
    MetadataTag metadataTag;
    /// Taken by every stream operation (see the threading rules above); recursive, and taken from the song
    /// reader down to its file readers, never the other way.
    CCriticalSection streamLock;
};
