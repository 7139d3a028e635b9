/*
 * Adds an ID and a name to an item collection and answers two property keys from them.
 */
#include "platform/mediaplayer/MPMediaPlaylist.h"

MPMediaPlaylist::MPMediaPlaylist(uint64_t persistentID, std::string name,
                                 std::vector<std::shared_ptr<MPMediaItem>> items)
    : MPMediaItemCollection(std::move(items)), playlistID(persistentID), playlistName(std::move(name))
{
}

MPMediaPropertyValue MPMediaPlaylist::valueForProperty(const std::string& key) const
{
    if (key == MPMediaPlaylistPropertyPersistentID)
        return playlistID;
    if (key == MPMediaPlaylistPropertyName)
        return playlistName;
    // Song keys end here too; they are not passed on to the items.
    return {};
}
