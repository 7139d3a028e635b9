#include "engine/foundation/readers/CFlacFrameReader.h"

#include <algorithm>
#include <cstring>

CFlacFrameReader::CFlacFrameReader(juce::InputStream* stream) : juce::AudioFormatReader(stream, "FLAC file")
{
    lengthInSamples = 0;
    decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return;
    started = FLAC__stream_decoder_init_stream(decoder, readCallback, seekCallback, tellCallback, lengthCallback,
                                               eofCallback, writeCallback, metadataCallback, errorCallback,
                                               this) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    if (!started)
        return;
    FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    if (!isOpen())
        return;
    positioned = true;
    if (lengthInSamples == 0) {
        // STREAMINFO leaves the length unknown: decode the whole stream once, counting the frames' samples,
        // then start again after the metadata.
        scanningForLength = true;
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        scanningForLength = false;
        lengthInSamples = std::min(scannedLength, streamEnd);
        positioned = FLAC__stream_decoder_reset(decoder) && FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    }
}

CFlacFrameReader::~CFlacFrameReader()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete(decoder);
}

bool CFlacFrameReader::isOpen() const
{
    return started && haveStreamInfo && sampleRate > 0;
}

bool CFlacFrameReader::frameMatchesStreamInfo(const FLAC__FrameHeader& header) const
{
    return header.channels == streamInfo.channels && header.bits_per_sample == streamInfo.bits_per_sample &&
           header.blocksize >= 1 && header.blocksize <= planeLength;
}

FLAC__StreamDecoderWriteStatus CFlacFrameReader::useFrame(const FLAC__Frame& frame, const FLAC__int32* const buffer[])
{
    if (!haveStreamInfo || !frameMatchesStreamInfo(frame.header)) {
        frameRejected = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const uint32_t count = frame.header.blocksize;
    if (scanningForLength) {
        scannedLength += count;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // Left-justified in 32 bits, as the other readers deliver them.
    const unsigned shift = 32 - streamInfo.bits_per_sample;
    for (unsigned c = 0; c < streamInfo.channels; ++c) {
        const FLAC__int32* source = buffer[c];
        int32_t* plane = samples.data() + static_cast<size_t>(c) * planeLength;
        for (uint32_t i = 0; i < count; ++i)
            plane[i] = static_cast<int32_t>(static_cast<uint32_t>(source[i]) << shift);
    }
    bufferCount = count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void CFlacFrameReader::recover()
{
    if (FLAC__stream_decoder_get_state(decoder) > FLAC__STREAM_DECODER_END_OF_STREAM)
        FLAC__stream_decoder_flush(decoder);
}

bool CFlacFrameReader::decodeAt(int64_t sample)
{
    const bool next = positioned && sample == bufferStart + bufferCount;
    bufferStart = sample;
    bufferCount = 0;
    frameRejected = false;
    bool done;
    if (next) {
        done = FLAC__stream_decoder_process_single(decoder) != 0;
    } else {
        recover();
        done = FLAC__stream_decoder_seek_absolute(decoder, static_cast<FLAC__uint64>(sample)) != 0;
    }
    if (frameRejected)
        streamEnd = std::min(streamEnd, sample);
    if (!done || frameRejected || bufferCount == 0) {
        bufferCount = 0;
        // At the stream's end the decoder can go on (and finds nothing); after an error it must seek first.
        positioned = done && !frameRejected;
        return false;
    }
    positioned = true;
    return true;
}

bool CFlacFrameReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    lastReadDecoded = 0;
    if (!isOpen())
        return false;
    const int channels = std::min(numDestChannels, static_cast<int>(numChannels));
    int done = 0;
    while (done < numSamples) {
        const int64_t at = startSampleInFile + done;
        if (at < 0 || at >= lengthInSamples || at >= streamEnd)
            break;
        if (at >= bufferStart && at < bufferStart + bufferCount) {
            const int n = static_cast<int>(std::min<int64_t>(bufferStart + bufferCount - at, numSamples - done));
            const size_t from = static_cast<size_t>(at - bufferStart);
            for (int c = 0; c < channels; ++c)
                if (destChannels[c] != nullptr)
                    std::memcpy(destChannels[c] + startOffsetInDestBuffer + done,
                                samples.data() + static_cast<size_t>(c) * planeLength + from,
                                static_cast<size_t>(n) * sizeof(int));
            done += n;
            continue;
        }
        if (!decodeAt(at))
            break;
    }
    lastReadDecoded = done;
    if (done < numSamples)
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset(destChannels[c] + startOffsetInDestBuffer + done, 0,
                            static_cast<size_t>(numSamples - done) * sizeof(int));
    return true;
}

FLAC__StreamDecoderReadStatus CFlacFrameReader::readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                             size_t* bytes, void* client)
{
    auto* self = static_cast<CFlacFrameReader*>(client);
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    const int wanted = static_cast<int>(std::min<size_t>(*bytes, std::numeric_limits<int>::max()));
    const int got = self->input->read(buffer, wanted);
    *bytes = got > 0 ? static_cast<size_t>(got) : 0;
    return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderSeekStatus CFlacFrameReader::seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                                             void* client)
{
    // The whole 64-bit offset: files over 2 GiB seek as any other.
    auto* self = static_cast<CFlacFrameReader*>(client);
    if (offset > static_cast<FLAC__uint64>(std::numeric_limits<juce::int64>::max()))
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    return self->input->setPosition(static_cast<juce::int64>(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                      : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus CFlacFrameReader::tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                             void* client)
{
    const juce::int64 position = static_cast<CFlacFrameReader*>(client)->input->getPosition();
    if (position < 0)
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus CFlacFrameReader::lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                                 void* client)
{
    const juce::int64 total = static_cast<CFlacFrameReader*>(client)->input->getTotalLength();
    if (total < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    *length = static_cast<FLAC__uint64>(total);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool CFlacFrameReader::eofCallback(const FLAC__StreamDecoder*, void* client)
{
    return static_cast<CFlacFrameReader*>(client)->input->isExhausted();
}

FLAC__StreamDecoderWriteStatus CFlacFrameReader::writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                               const FLAC__int32* const buffer[], void* client)
{
    return static_cast<CFlacFrameReader*>(client)->useFrame(*frame, buffer);
}

void CFlacFrameReader::metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    auto* self = static_cast<CFlacFrameReader*>(client);
    // Only the first STREAMINFO counts: the frames are checked against what the reader told at open, and its
    // buffer is sized from it.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || self->haveStreamInfo)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    if (info.channels < 1 || info.channels > FLAC__MAX_CHANNELS)
        return;
    self->streamInfo = info;
    self->haveStreamInfo = true;
    self->sampleRate = info.sample_rate;
    self->bitsPerSample = info.bits_per_sample;
    self->numChannels = info.channels;
    self->lengthInSamples = static_cast<juce::int64>(info.total_samples);
    self->planeLength = info.max_blocksize;
    self->samples.assign(static_cast<size_t>(info.channels) * info.max_blocksize, 0);
}

void CFlacFrameReader::errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    // Lost sync, a bad header or a frame whose checksum fails: the decoder skips to the next frame itself.
}
