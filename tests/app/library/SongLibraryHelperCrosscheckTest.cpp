// What the cache writer produces is read by an independent JSON parser (Python's json module).
#include "app/library/SongLibraryHelper.h"

#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

std::string hexOf(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

TEST(SongLibraryHelperCrosscheck, PythonJsonReadsWhatWeWrite)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 missing";
    testsupport::TempDir dir;
    SongArray songs;
    const std::vector<std::string> titles = {"plain",
                                             "quote \" slash / back \\",
                                             "tab\tnl\ncr\rbs\bff\f",
                                             "ctl \x01\x1f\x7f",
                                             "Caf\xC3\xA9 \xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89",
                                             "\xF0\x9F\x8E\xB5 emoji"};
    for (size_t i = 0; i < titles.size(); ++i) {
        auto s = std::make_shared<SongProperty>();
        s->setTitle(titles[i]);
        s->setFilePath("F/" + std::to_string(i) + ".flac");
        s->setSampleRate(2822400);
        s->setPlaybackDuration(245.1234567);
        s->setDiscNumber(-1);
        songs.push_back(s);
    }
    const auto cache = dir.file("c.json");
    ASSERT_TRUE(SongLibraryHelper::saveEntityAtPath(songs, cache.string()));

    const auto script = dir.file("check.py");
    std::ofstream(script) << "import json, sys\n"
                             "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                             "out = open(sys.argv[2], 'w')\n"
                             "out.write(repr(d['version']) + '\\n')\n"
                             "for s in d['library']:\n"
                             "    assert len(s) == 23, len(s)\n"
                             "    out.write('%s %s %r %r %r\\n' % (s['title'].encode('utf-8').hex(), s['identifier'],\n"
                             "              s['sampleRate'], s['playbackDuration'], s['discNumber']))\n";
    const auto result = dir.file("out.txt");
    ASSERT_EQ(testsupport::runCommand("python3 " + testsupport::shellQuoted(script) + " " +
                                      testsupport::shellQuoted(cache) + " " + testsupport::shellQuoted(result)),
              0);
    std::ifstream in(result);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "1.0");
    for (size_t i = 0; i < songs.size(); ++i) {
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, hexOf(titles[i]) + " " + std::to_string(songs[i]->identifier()) + " 2822400.0 245.123457 -1.0");
    }
}

} // namespace
