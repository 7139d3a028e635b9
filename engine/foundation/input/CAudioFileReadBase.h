#pragma once
// Base of every audio file reader: a binary file (its file operations are the reader's own business) joined
// with the player-input view, plus opening by path with a result code, the format name, a play range (a
// sub-range of the file's frames presented as the whole input), embedded artwork and reopening.
#include "engine/foundation/file/CBinaryFile64.h"
#include "engine/foundation/input/CAudioPlayerInput.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

/// Result codes of CAudioFileReadBase::open.
enum AudioFileOpenResult : int {
    kOpenOk = 0,           ///< recognised, supported, audio data located
    kOpenFileNotFound = 1, ///< the file does not exist (readers that open through JUCE)
    kOpenCannotOpen = 2,   ///< the file cannot be opened
    kOpenBadFormat = 3,    ///< format chunk or header present but bad or unsupported
    kOpenNotThisFormat = 4 ///< not of this format, or a required header or data chunk is missing
};

class CAudioFileReadBase : protected CBinaryFile64, public CAudioPlayerInput
{
public:
    CAudioFileReadBase();
    ~CAudioFileReadBase() override;

    /// Opens the file at path; returns an AudioFileOpenResult. A failed open leaves the reader closed.
    virtual AudioFileOpenResult open(const std::wstring& path) = 0;
    /// Closes the file and forgets the format.
    virtual void close() = 0;
    /// A short format text ("WAV", "DSF", ...).
    virtual const char* getFormatName() = 0;
    /// Always 0.
    virtual int64_t getFileId();

    uint32_t getSampleRate() override = 0;
    uint32_t getBitsPerSample() override = 0;
    uint32_t getChannelCount() override = 0;
    /// Frames of the play range.
    int64_t getFrameCount() override = 0;
    /// Position within the play range, as published after the last read, or the frame of a seek that the
    /// next read applies. Any thread; never waits.
    int64_t getPosition() final;
    /// Asks for a move to a frame within the play range (clamped to it) and returns the position the move
    /// gives, which getPosition reports from now on. The next read applies it on the reading thread; the call
    /// never waits for a read in progress.
    int64_t seek(int64_t frame) final;
    /// True when the file ended before the play range did, as published after the last read; a seek clears
    /// it at once.
    bool isEndOfData() final;

    /// Sets the play range in absolute frames; end -1 means the end of the file. Then positioned at its start.
    virtual bool setPlayRange(int64_t startFrame, int64_t endFrame) = 0;
    /// The absolute first frame of the play range.
    virtual int64_t getPlayRangeStart() = 0;
    /// getPlayRangeStart + getPosition.
    virtual int64_t getAbsolutePosition();
    /// Byte size of the embedded picture; 0 without one.
    virtual int64_t getArtworkSize();
    /// Copies the embedded picture; the default zero-fills the buffer and returns 0.
    virtual int64_t readArtwork(void* buffer, int64_t size);

    /// True when the open file lies on an optical-disc volume.
    bool isOnOpticalDisc() override;
    /// Closes and opens the stored path again and restores the play range (not the position). False when no
    /// file was open, when the file cannot be opened again, or when the play range cannot be set.
    bool reopen() override;
    int64_t getReserved() override;

    /// The wide path of the open file; empty when closed.
    using CBinaryFile64::getPath;
    /// getPlayRangeStart + getFrameCount: the absolute frame after the play range.
    int64_t getPlayRangeEnd();
    /// Writes the blank date and time masks into tag fields 6 and 7 (trailing blanks trimmed).
    void setDefaultDateTime();

protected:
    // The binary file's positioning stays reachable beside the frame seek.
    using CBinaryFile64::seek;

    /// Where the stream stands within the play range, in frames. Called with the stream lock held.
    virtual int64_t getStreamPosition() = 0;
    /// Moves the stream to a frame that seekTarget gave. Called with the stream lock held, by the reading thread.
    virtual void seekStream(int64_t frame) = 0;
    /// True when the file ended before the play range did. Called with the stream lock held; default false.
    virtual bool isStreamEndOfData();
    /// The position a seek to frame lands on: the frame clamped to [0, getFrameCount()].
    virtual int64_t seekTarget(int64_t frame);

    /// Held by every read for its whole length: takes the stream lock and applies a seek asked for since the
    /// last read; when the read is over, publishes the position and the end flag (unless another seek has been
    /// asked for meanwhile, whose frame stays the position reported).
    class StreamRead
    {
    public:
        explicit StreamRead(CAudioFileReadBase& reader);
        ~StreamRead();
        StreamRead(const StreamRead&) = delete;
        StreamRead& operator=(const StreamRead&) = delete;

    private:
        CAudioFileReadBase& reader;
        CScopedCriticalSection guard;
    };

    /// Drops a seek not yet applied and publishes the stream's position and end flag: the last step of open,
    /// close and setPlayRange, which hold the stream lock.
    void publishStream();

private:
    void applySeekRequest();
    /// Publishes the stream's position and end flag; a seek asked for and not yet applied is dropped with
    /// dropRequest, and otherwise keeps its frame as the position reported.
    void publish(bool dropRequest);

    // The seek asked for and the values other threads read. The mutex is held for a few assignments only,
    // never across reading, so a seek from any thread returns at once.
    std::mutex requestMutex;
    int64_t requestedFrame = 0;
    bool seekRequested = false;
    std::atomic<int64_t> reportedPosition{0};
    std::atomic<bool> reportedEndOfData{false};
};
