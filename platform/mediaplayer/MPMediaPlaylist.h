#pragma once
// A playlist of the Music folder (an .m3u or .m3u8 file): its name, its persistent ID (from its path) and
// the items its entries name, in the file's order.
#include "platform/mediaplayer/MPMediaItemCollection.h"

#include <string>

class MPMediaPlaylist : public MPMediaItemCollection
{
public:
    MPMediaPlaylist(uint64_t persistentID, std::string name, std::vector<std::shared_ptr<MPMediaItem>> items);

    uint64_t persistentID() const { return playlistID; }
    /// The "#PLAYLIST:" name, else the file name without extension.
    const std::string& name() const { return playlistName; }
    /// MPMediaPlaylistPropertyPersistentID or MPMediaPlaylistPropertyName; absent for other keys.
    MPMediaPropertyValue valueForProperty(const std::string& key) const;

private:
    uint64_t playlistID;
    std::string playlistName;
};
