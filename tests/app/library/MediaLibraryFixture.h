#pragma once
// The default media library over the shared Music folder made by the real tools (tests/support/MusicFolder),
// with its index in a private folder; skipped when the tools are missing.
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include "tests/support/MusicFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace librarytest
{

class MediaLibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::MusicFolder::shared();
        if (folder == nullptr)
            GTEST_SKIP() << "the media fixture tools are missing";
        library = std::make_shared<MPMediaLibrary>(folder->root, dir.file("index.sqlite"));
        MPMediaLibrary::setDefaultMediaLibrary(library);
        library->synchronize();
    }
    void TearDown() override { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }

    /// The song with that title; null when there is none.
    static std::shared_ptr<MPMediaItem> itemTitled(const std::string& title)
    {
        for (const auto& item : MPMediaQuery::songsQuery().items())
            if (item->title() == title)
                return item;
        return nullptr;
    }

    const testsupport::MusicFolder* folder = nullptr;
    testsupport::TempDir dir;
    std::shared_ptr<MPMediaLibrary> library;
};

} // namespace librarytest
