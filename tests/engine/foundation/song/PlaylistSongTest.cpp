// The song structure: defaults, child lists and deep copies.
#include "engine/foundation/song/CPlaylistSong.h"

#include <gtest/gtest.h>

namespace
{

// A default entry spans the whole file: start 0 and an end of all ones, the largest 64-bit value,
// so no real frame number can lie past it.
TEST(PlaylistFile, NewEntryRunsWholeFileWithUnknownId)
{
    CPlaylistFile file;
    EXPECT_TRUE(file.getPath().empty());
    EXPECT_EQ(file.getStart(), 0u);
    EXPECT_EQ(file.getEnd(), ~uint64_t{0});
    EXPECT_EQ(file.getId(), 0u);
}

TEST(PlaylistFile, SetAndAssignCopyAllFourFields)
{
    // Four different values are used, so two fields swapped in set or assign would show up below.
    CPlaylistFile a;
    a.set(L"/music/a.wav", 10, 20, 7);
    CPlaylistFile b;
    b.assign(a);
    EXPECT_EQ(b.getPath(), L"/music/a.wav");
    EXPECT_EQ(b.getStart(), 10u);
    EXPECT_EQ(b.getEnd(), 20u);
    EXPECT_EQ(b.getId(), 7u);
    // Changing the source after the copy proves that b holds its own path text and not a view of
    // a's.
    a.set(L"/other", 1, 2, 3);
    EXPECT_EQ(b.getPath(), L"/music/a.wav");
}

TEST(PlaylistSong, IndexAtOrAboveCountGivesNull)
{
    CPlaylistSong song;
    EXPECT_EQ(song.getSection(0), nullptr);
    // The largest unsigned index guards against a check written as index + 1 <= count, where the
    // sum would wrap to 0 and pass.
    EXPECT_EQ(song.getSection(~0u), nullptr);
    CPlaylistSection* section = song.addSection();
    EXPECT_EQ(song.getSectionCount(), 1u);
    // The pointer handed out by an add call must be the stored object itself, because callers fill
    // in the new child through it.
    EXPECT_EQ(song.getSection(0), section);
    EXPECT_EQ(song.getSection(1), nullptr);

    EXPECT_EQ(section->getTrack(0), nullptr);
    CPlaylistTrack* track = section->addTrack();
    EXPECT_EQ(section->getTrack(0), track);
    EXPECT_EQ(section->getTrack(1), nullptr);

    EXPECT_EQ(track->getFile(0), nullptr);
    CPlaylistFile* a = track->addFile();
    CPlaylistFile* b = track->addFile();
    EXPECT_EQ(track->getFileCount(), 2u);
    // Adding the second file must not move the first: pointer a was taken before b was added and
    // still has to match index 0.
    EXPECT_EQ(track->getFile(0), a);
    EXPECT_EQ(track->getFile(1), b);
    EXPECT_EQ(track->getFile(2), nullptr);
}

TEST(PlaylistSong, CopyOfSongWithoutSectionsKeepsMarkers)
{
    CPlaylistSong source;
    source.markerFrames = {5, 500, 5000};
    CPlaylistSong copy;
    // The target starts with a section and a marker of its own, so an assign that skips its work
    // for an empty source would leave them behind.
    copy.addSection()->addTrack()->addFile();
    copy.markerFrames = {1};
    copy.assign(source);
    EXPECT_EQ(copy.getSectionCount(), 0u);
    EXPECT_EQ(copy.markerFrames, source.markerFrames);
}

TEST(PlaylistSong, DeepCopySharesNothing)
{
    CPlaylistSong source;
    // The two entries differ in path, start, end and id, so a copy that repeated the first section
    // would fail on the second pass of the loop.
    source.addSection()->addTrack()->addFile()->set(L"/a.dsf", 0, 100, 0);
    source.addSection()->addTrack()->addFile()->set(L"/b.dsf", 50, CPlaylistFile::kToEndOfFile, 9);
    source.markerFrames = {42};

    CPlaylistSong copy;
    copy.assign(source);
    // This has to stop the test on failure, since the loop dereferences getSection(s), which is
    // null at or above the count.
    ASSERT_EQ(copy.getSectionCount(), 2u);
    for (uint32_t s = 0; s < 2; ++s) {
        // Different addresses with equal values are what make the copy deep; the same check is
        // repeated for tracks and files.
        EXPECT_NE(copy.getSection(s), source.getSection(s));
        ASSERT_EQ(copy.getSection(s)->getTrackCount(), 1u);
        EXPECT_NE(copy.getSection(s)->getTrack(0), source.getSection(s)->getTrack(0));
        const CPlaylistFile* c = copy.getSection(s)->getTrack(0)->getFile(0);
        const CPlaylistFile* o = source.getSection(s)->getTrack(0)->getFile(0);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, o);
        EXPECT_EQ(c->getPath(), o->getPath());
        EXPECT_EQ(c->getStart(), o->getStart());
        EXPECT_EQ(c->getEnd(), o->getEnd());
        EXPECT_EQ(c->getId(), o->getId());
    }
    EXPECT_EQ(copy.markerFrames, source.markerFrames);

    // The copy is now changed at several levels: a file's fields, a track's file list, the section
    // list and the markers. The source must show none of it.
    copy.getSection(1)->getTrack(0)->getFile(0)->set(L"/changed", 1, 2, 3);
    copy.getSection(0)->getTrack(0)->addFile();
    copy.addSection();
    copy.markerFrames.push_back(7);
    EXPECT_EQ(source.getSectionCount(), 2u);
    EXPECT_EQ(source.getSection(0)->getTrack(0)->getFileCount(), 1u);
    EXPECT_EQ(source.getSection(1)->getTrack(0)->getFile(0)->getPath(), L"/b.dsf");
    EXPECT_EQ(source.getSection(1)->getTrack(0)->getFile(0)->getId(), 9u);
    EXPECT_EQ(source.markerFrames, std::vector<uint64_t>{42});
}

TEST(PlaylistSong, AssignReplacesEarlierContents)
{
    CPlaylistSong source;
    source.addSection()->addTrack()->addFile()->set(L"/x", 0, 1, 0);
    CPlaylistSong target;
    // Three old sections against one new one: an assign that appended would end with four, and one
    // that only overwrote by index would keep three.
    for (int i = 0; i < 3; ++i)
        target.addSection()->addTrack()->addFile();
    target.assign(source);
    ASSERT_EQ(target.getSectionCount(), 1u);
    EXPECT_EQ(target.getSection(0)->getTrack(0)->getFile(0)->getPath(), L"/x");

    // The same rule for a track used on its own: two files are replaced by one, not joined to it.
    CPlaylistTrack track;
    track.addFile()->set(L"/1", 0, 1, 0);
    track.addFile()->set(L"/2", 0, 1, 0);
    CPlaylistTrack other;
    other.addFile()->set(L"/3", 0, 1, 0);
    track.assign(other);
    ASSERT_EQ(track.getFileCount(), 1u);
    EXPECT_EQ(track.getFile(0)->getPath(), L"/3");
}

TEST(PlaylistSong, SelfAssignmentLeavesObjectsUnchanged)
{
    CPlaylistSong song;
    song.addSection()->addTrack()->addFile()->set(L"/self", 3, 4, 5);
    song.markerFrames = {1, 2};
    // An assign that cleared the target before reading the source would lose everything here,
    // because both are the same object.
    song.assign(song);
    ASSERT_EQ(song.getSectionCount(), 1u);
    EXPECT_EQ(song.getSection(0)->getTrack(0)->getFile(0)->getPath(), L"/self");
    EXPECT_EQ(song.markerFrames, (std::vector<uint64_t>{1, 2}));

    // Section, track and file each have their own assign, so self-assignment is tried at every
    // level below the song too.
    CPlaylistSection* section = song.getSection(0);
    section->assign(*section);
    ASSERT_EQ(section->getTrackCount(), 1u);
    CPlaylistTrack* track = section->getTrack(0);
    track->assign(*track);
    ASSERT_EQ(track->getFileCount(), 1u);
    CPlaylistFile* file = track->getFile(0);
    file->assign(*file);
    EXPECT_EQ(file->getPath(), L"/self");
    EXPECT_EQ(file->getStart(), 3u);
    EXPECT_EQ(file->getEnd(), 4u);
    EXPECT_EQ(file->getId(), 5u);
}

} // namespace
