#pragma once
// A JUCE format reader over libFLAC's stream decoder. Every decoded frame is checked against the stream's
// STREAMINFO block before a sample of it is used: the channel count and sample size must be the declared ones,
// and the block size must lie within the declared maximum (a frame may be shorter than the declared minimum:
// the last frame, and the rest of a frame after a seek). A frame that fails the check ends the stream there,
// as if the file were cut at that point. Where the decodable data ends (a cut file, a refused frame), a read
// fills the rest of its block with silence and tells how many of its frames were decoded.
#include <FLAC/stream_decoder.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <limits>
#include <vector>

class CFlacFrameReader : public juce::AudioFormatReader
{
public:
    /// Reads the stream's metadata (and, when STREAMINFO gives no length, decodes the stream to measure it).
    /// The reader owns the stream from here on.
    explicit CFlacFrameReader(juce::InputStream* stream);
    ~CFlacFrameReader() override;

    CFlacFrameReader(const CFlacFrameReader&) = delete;
    CFlacFrameReader& operator=(const CFlacFrameReader&) = delete;

    /// True when the decoder started and a STREAMINFO block with a sample rate was found.
    bool isOpen() const;

    /// Samples left-justified in 32 bits; samples past the stream's end (or past a rejected frame) are zero.
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /// How many of the frames the last readSamples call was asked for came from decoded frames; the rest of
    /// its block is silence because the stream's data ended before it (a cut file, a refused frame).
    int64_t getLastReadDecodedCount() const { return lastReadDecoded; }

private:
    static FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                      void* client);
    static FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client);
    static FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client);
    static FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                          void* client);
    static FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* client);
    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[], void* client);
    static void metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client);
    static void errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client);

    /// Whether a frame agrees with the STREAMINFO block read at open.
    bool frameMatchesStreamInfo(const FLAC__FrameHeader& header) const;
    FLAC__StreamDecoderWriteStatus useFrame(const FLAC__Frame& frame, const FLAC__int32* const buffer[]);
    /// Decodes the frame holding `sample` into the buffer: the next frame when the decoder stands right after
    /// the buffered one, else a seek. False when nothing could be decoded there.
    bool decodeAt(int64_t sample);
    /// Brings a decoder that stopped on an error back to a state from which it can seek.
    void recover();

    FLAC__StreamDecoder* decoder = nullptr;
    bool started = false;
    bool haveStreamInfo = false;
    FLAC__StreamMetadata_StreamInfo streamInfo{};

    // One plane per declared channel, each as long as the declared maximum block.
    std::vector<int32_t> samples;
    uint32_t planeLength = 0;
    int64_t bufferStart = 0;
    int64_t bufferCount = 0;
    // The decoder's next frame starts right after the buffered samples.
    bool positioned = false;
    // The last frame handed to the write callback was refused.
    bool frameRejected = false;
    // Counting the frames' lengths instead of keeping their samples.
    bool scanningForLength = false;
    int64_t scannedLength = 0;
    // Where a refused frame ended the stream.
    int64_t streamEnd = std::numeric_limits<int64_t>::max();
    // Frames of the last read that were decoded.
    int64_t lastReadDecoded = 0;
};
