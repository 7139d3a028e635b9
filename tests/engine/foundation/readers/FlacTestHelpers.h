#pragma once
// Helpers of the FLAC reader tests: where a file's frames lie, as libFLAC's own decoder finds them.
#include <FLAC/stream_decoder.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace flactest
{

/// Byte offsets of a file's audio: where the first frame starts and where each frame ends.
struct FrameLayout {
    size_t audioStart = 0;
    std::vector<size_t> frameEnds;
};

inline FrameLayout frameLayout(const std::filesystem::path& flac)
{
    struct Context {
        bool gotFrame = false;
    } context;
    FrameLayout layout;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return layout;
    const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void* client) {
        static_cast<Context*>(client)->gotFrame = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    if (FLAC__stream_decoder_init_file(decoder, flac.c_str(), write, nullptr, error, &context) ==
            FLAC__STREAM_DECODER_INIT_STATUS_OK &&
        FLAC__stream_decoder_process_until_end_of_metadata(decoder)) {
        FLAC__uint64 at = 0;
        FLAC__stream_decoder_get_decode_position(decoder, &at);
        layout.audioStart = static_cast<size_t>(at);
        for (;;) {
            context.gotFrame = false;
            if (!FLAC__stream_decoder_process_single(decoder) || !context.gotFrame)
                break;
            FLAC__stream_decoder_get_decode_position(decoder, &at);
            layout.frameEnds.push_back(static_cast<size_t>(at));
        }
    }
    FLAC__stream_decoder_delete(decoder);
    return layout;
}

} // namespace flactest
