/*
 * Presents the picture embedded in an audio file as image bytes. open keeps the audio reader the
 * factory returns, getSize asks it for the artwork size, and read has it copy the artwork into the
 * buffer owned by the base.
 */
#include "engine/foundation/image/CAudioFileAttachedPictureRead.h"

#include "engine/foundation/factory/PictureSourceFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"

CAudioFileAttachedPictureRead::CAudioFileAttachedPictureRead() = default;

CAudioFileAttachedPictureRead::~CAudioFileAttachedPictureRead()
{
    CAudioFileAttachedPictureRead::close();
}

int CAudioFileAttachedPictureRead::open(const std::wstring& path)
{
    close();
    source.reset(createPictureSourceFileRead(path));
    return source != nullptr ? 0 : 2;
}

void CAudioFileAttachedPictureRead::close()
{
    source.reset();
    freeImageData();
}

uint64_t CAudioFileAttachedPictureRead::getSize()
{
    if (source == nullptr)
        return 0;
    const int64_t size = source->getArtworkSize();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

int64_t CAudioFileAttachedPictureRead::read()
{
    const uint64_t size = allocateImageData();
    // A missing source also gives size 0, so source is not null below.
    if (size == 0)
        return 0;
    return source->readArtwork(imageData.get(), static_cast<int64_t>(size));
}
