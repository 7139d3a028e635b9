#pragma once
// The picture embedded in an audio file of one of the formats that carry pictures.
#include "engine/foundation/image/CImageFileReadBase.h"

#include <memory>

class CAudioFileReadBase;

class CAudioFileAttachedPictureRead : public CImageFileReadBase
{
public:
    CAudioFileAttachedPictureRead();
    ~CAudioFileAttachedPictureRead() override;

    /// 0 when the path opens as a picture-carrying audio file (with or without a picture), else 2.
    int open(const std::wstring& path) override;
    void close() override;
    /// The embedded picture's size; 0 without a source or a picture.
    uint64_t getSize() override;
    int64_t read() override;

private:
    std::unique_ptr<CAudioFileReadBase> source;
};
