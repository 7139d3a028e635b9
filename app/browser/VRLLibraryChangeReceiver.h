#pragma once
// A browser page that follows changes of the phone's media library: the media-library browser passes each change
// on to every page screen that is one.
class VRLLibraryChangeReceiver
{
public:
    virtual ~VRLLibraryChangeReceiver() = default;
    virtual void libraryDidChange() = 0;
};
