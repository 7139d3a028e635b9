/*
 * Supplies song libraries with known contents and compares the state of a folder before and after
 * a test acts on it. The file-backed library owns a monitor, the library built on it and, once
 * watching starts, a notifier. Files have to be on disk before scan() lists and then parses them,
 * and song() looks up the resulting records. The in-memory library needs no files and answers from
 * vectors the test fills.
 */
#include "tests/app/browser/HiResBrowserFixture.h"

#include "app/library/SongQuery.h"

#include <gtest/gtest.h>

#include <cmath>

namespace browsertest
{

Library::Library()
{
    monitor = std::make_unique<VRLDocumentsFileMonitor>();
    // With no delay, scan() can take its two looks back to back instead of waiting between them.
    monitor->setSettleDelay(0.0);
    library = std::make_unique<HighResolutionSongLibrary>(*monitor);
    HighResolutionSongLibrary::setSharedInstanceForTesting(library.get());
}

Library::~Library()
{
    // Teardown follows the dependencies: the shared instance is a raw pointer, so it is cleared
    // before the library it points to is freed, and the library was built on a reference to the
    // monitor, so the monitor goes last. Without a call to watch() the notifier is null and this
    // reset does nothing.
    notifier.reset();
    HighResolutionSongLibrary::setSharedInstanceForTesting(nullptr);
    library.reset();
    monitor.reset();
}

void Library::scan()
{
    // A file written just before the first look is listed once two looks found it unchanged.
    monitor->loadAudioFiles();
    monitor->loadAudioFiles();
    library->parse();
}

void Library::watch()
{
    // Made before monitoring starts, so that the notifier is already there for what the first look
    // posts.
    notifier = std::make_unique<VRLDocumentFileNotifier>();
    monitor->startMonitor();
}

SongPropertyPtr Library::song(const std::string& relative)
{
    return library->queryOneSong(SongQuery::initWithFilePath(relative));
}

std::map<std::string, uintmax_t> filesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, uintmax_t> files;
    std::error_code error;
    // A missing folder sets the error and gives an empty map; a failure while advancing ends the
    // walk with the files gathered so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files[std::filesystem::relative(it->path(), folder).generic_string()] = it->file_size();
    return files;
}

std::vector<std::string> filesGone(const std::filesystem::path& folder, const std::map<std::string, uintmax_t>& before)
{
    const auto now = filesBelow(folder);
    std::vector<std::string> missing;
    // Walks only the earlier names, so added files go unnoticed. With {a: 10, b: 20} before and
    // {a: 12} now, b is returned and a records a failure, which does not stop the loop.
    for (const auto& [path, size] : before) {
        const auto found = now.find(path);
        if (found == now.end())
            missing.push_back(path);
        else
            EXPECT_EQ(found->second, size) << path << " was changed";
    }
    return missing;
}

} // namespace browsertest

namespace browsertest
{

void writeCatalogue(const std::filesystem::path& d)
{
    const std::filesystem::path t = d / "Tags";
    writeDsf(t / "01.dsf", {{"TIT2", "The Blue Train"},
                            {"TALB", "Blue Train"},
                            {"TPE1", "John Coltrane"},
                            {"TPE2", "John Coltrane"},
                            {"TCON", "Jazz"},
                            {"TRCK", "1"}});
    writeDsf(t / "02.dsf", {{"TIT2", "bach air"},
                            {"TALB", "Air"},
                            {"TPE2", "Bach, Johann Sebastian"},
                            {"TCOM", "Bach, Johann Sebastian"},
                            {"TSOC", "BACH"},
                            {"TCON", "rock"}});
    // Title and sort title start with different letters, so ordering by the wrong one puts the
    // song in another place.
    writeDsf(t / "03.dsf", {{"TIT2", "Apple"},
                            {"TSOT", "Zed"},
                            {"TALB", "zebra songs"},
                            {"TSOA", "zebra songs"},
                            {"TPE2", "Davis, Miles"},
                            {"TSO2", "Davis, Miles"},
                            {"TCON", "Rock"}});
    writeDsf(t / "04.dsf", {{"TIT2", "Zoo"}, {"TALB", "The Zoo"}, {"TPE2", "Davis, Miles"}, {"TCOM", "bach, j."}});
    writeDsf(t / "05.dsf", {{"TIT2", "!!!"}, {"TALB", "!!!"}, {"TPE2", "!!!"}, {"TCON", "*Blues"}});
    writeDsf(t / "06.dsf", {{"TIT2", "かえる"},
                            {"TALB", "かえる"},
                            {"TPE2", "やまだ"},
                            {"TSO2", "やまだ"},
                            {"TCOM", "やまだ"},
                            {"TCON", "ジャズ"}});
    writeDsf(t / "07.dsf", {{"TIT2", "(Live) Lights"}, {"TALB", "Live"}, {"TPE2", "Zappa"}});
    writeDsf(t / "08.dsf", {{"TIT2", "1999"}, {"TALB", "1999"}, {"TPE2", "1999 Band"}});
    writeDsf(t / "09.dsf", {{"TIT2", "Come Together"}, {"TALB", "Abbey Road"}, {"TPE2", "The Beatles"}});
    writeDsf(t / "10.dsf", {{"TIT2", "Something Else"}, {"TALB", "Early"}, {"TPE2", "Beatles"}});
    writeDsf(t / "11.dsf", {{"TIT2", "Hit One"}, {"TALB", "The Hits"}, {"TPE2", "The Various"}, {"TCMP", "1"}});
    writeDsf(t / "12.dsf", {{"TIT2", "Hit Two"}, {"TALB", "Hits"}, {"TPE2", "Another"}, {"TCMP", "1"}});
    writeDsf(t / "13.dsf", {{"TIT2", "Hit Three"}, {"TALB", "はなうた"}, {"TPE2", "Choir"}, {"TCMP", "1"}});

    const std::filesystem::path p = d / "Plain";
    // Two 20-second tones share a genre, 40 seconds together though each is under 30; the next two
    // lie at 29 and 30 seconds. The low rate keeps them small: 20 s x 8000 frames x 4 bytes is
    // 640,000 bytes of samples.
    writeWav(p / "drift.wav", {{"INAM", "Drift"}, {"IGNR", "Ambient"}}, 8000, 20.0);
    writeWav(p / "echo.wav", {{"INAM", "Echo"}, {"IGNR", "Ambient"}}, 8000, 20.0);
    writeWav(p / "short.wav", {{"INAM", "Short"}, {"IGNR", "Brief"}}, 8000, 29.0);
    writeWav(p / "half.wav", {{"INAM", "Half"}, {"IGNR", "Half"}}, 8000, 30.0);
    writeWav(p / "high.wav", {{"INAM", "High"}}, 96000, 0.05);
    writeWav(p / "mid.wav", {{"INAM", "Mid"}}, 44100, 0.05);
}

} // namespace browsertest

namespace browsertest
{

AlbumArray MemoryLibrary::queryAlbums(const AlbumQuery& query)
{
    AlbumArray found;
    // Matches keep the order of the albums vector; of the query, only its predicate is applied.
    for (const AlbumPropertyPtr& album : albums)
        if (query.predicate(*album))
            found.push_back(album);
    return found;
}

bool MemoryLibrary::existSong(uint64_t identifier)
{
    // An empty vector gives false. Entries are dereferenced unchecked, so tests must not put null
    // records in.
    return std::any_of(songs.begin(), songs.end(),
                       [identifier](const SongPropertyPtr& song) { return song->identifier() == identifier; });
}

} // namespace browsertest
