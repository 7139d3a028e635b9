#pragma once
// A media library over a private Music folder, the default media library while it lives, and the identifier a
// media-library screen passes to the host for one of its songs. Nothing is read from the folder until the test
// synchronises it.
#include "app/library/VRLSongIdentifier.h"

#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "tests/support/TempDir.h"

#include <memory>
#include <string>

namespace hosttest
{

class MusicFolderLibrary
{
public:
    MusicFolderLibrary() { MPMediaLibrary::setDefaultMediaLibrary(media); }
    ~MusicFolderLibrary() { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }
    MusicFolderLibrary(const MusicFolderLibrary&) = delete;
    MusicFolderLibrary& operator=(const MusicFolderLibrary&) = delete;

    /// A file of the Music folder (not created).
    std::filesystem::path file(const std::string& name) const { return music.file(name); }
    /// The identifier of the item of a file of the folder, as a list of songs passes it (the library lists it).
    VRLSongIdentifier entry(const std::string& file) const
    {
        const uint64_t id = mediaplayer::persistentIDForPath(file);
        VRLSongIdentifier song;
        song.isEmpty = false;
        song.isiPodLibrary = true;
        song.songID = id;
        song.filePath = MPMediaItem(media->contents(), media->contents()->findItem(id)).assetURL().value_or("");
        song.playlistInfo.isEmpty = false;
        song.playlistInfo.songListType = VRLSongListTypeSongs;
        return song;
    }

    testsupport::TempDir music;
    testsupport::TempDir index;
    std::shared_ptr<MPMediaLibrary> media = std::make_shared<MPMediaLibrary>(music.path(), index.file("index.sqlite"));
};

} // namespace hosttest
