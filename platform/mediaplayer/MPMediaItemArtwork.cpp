/*
 * Fetches a media file's attached picture on demand and decodes it within size limits. The object
 * keeps just the path and the figures the index recorded; imageWithSize goes through imageData,
 * which opens the file anew on each call, so the bytes can differ from the recorded count once the
 * file has changed.
 */
#include "platform/mediaplayer/MPMediaItemArtwork.h"

#include "platform/audiofile/FfmpegInput.h"
#include "platform/imageio/BoundedImageDecoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

MPMediaItemArtwork::MPMediaItemArtwork(std::string path, int64_t byteCount, int width, int height)
    : file(std::move(path)), bytes(byteCount), pixelWidth(width), pixelHeight(height)
{
}

juce::Rectangle<int> MPMediaItemArtwork::bounds() const
{
    return {0, 0, pixelWidth, pixelHeight};
}

int64_t MPMediaItemArtwork::byteCount() const
{
    return bytes;
}

std::vector<uint8_t> MPMediaItemArtwork::imageData() const
{
    std::vector<uint8_t> data;
    AVFormatContext* context = audiofile::openLocalInput(file);
    if (context == nullptr)
        return data;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        // The first attached picture with data wins. Its bytes belong to the context, so they are
        // copied before the close below, which the break still reaches.
        if ((s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 && s->attached_pic.size > 0) {
            data.assign(s->attached_pic.data, s->attached_pic.data + s->attached_pic.size);
            break;
        }
    }
    avformat_close_input(&context);
    return data;
}

juce::Image MPMediaItemArtwork::imageWithSize(int width, int height) const
{
    const std::vector<uint8_t> data = imageData();
    if (data.empty())
        return {};
    // A picture whose header states more than the decoder's bounds is never decoded.
    const juce::Image image = BoundedImageDecoder::decode(data.data(), data.size());
    if (!image.isValid())
        return image;
    return BoundedImageDecoder::scaled(image, width, height);
}
