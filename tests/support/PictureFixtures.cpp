/*
 * Makes small pictures and tones by running ffmpeg and sox through the shell, with each path
 * passed through shellQuoted(). The picture makers write a file into the given folder and return
 * its bytes, or nothing when the tool fails.
 */
#include "tests/support/PictureFixtures.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <iterator>

namespace testsupport
{

std::string shellQuoted(const std::filesystem::path& path)
{
    // Single quotes allow no escape inside them, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> makeJpeg(const std::filesystem::path& dir, const std::string& colour)
{
    // The colour is part of the name, so pictures of different colours can share a folder.
    const auto file = dir / ("fixture-" + colour + ".jpg");
    if (runCommand("ffmpeg -v error -y -f lavfi -i color=c=" + colour + ":s=8x8 -frames:v 1 " + shellQuoted(file)) != 0)
        return {};
    return readAll(file);
}

std::vector<uint8_t> makePng(const std::filesystem::path& dir)
{
    const auto file = dir / "fixture.png";
    if (runCommand("ffmpeg -v error -y -f lavfi -i color=c=red:s=8x8 -frames:v 1 " + shellQuoted(file)) != 0)
        return {};
    return readAll(file);
}

bool makeToneWav(const std::filesystem::path& wav, int rate, int bits, int channels, double seconds)
{
    std::string synth = " synth " + std::to_string(seconds);
    // Each channel gets its own pitch, 170 Hz apart: 300 Hz, then 470 Hz.
    for (int c = 0; c < channels; ++c)
        synth += " sine " + std::to_string(300 + 170 * c);
    return runCommand("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
                      std::to_string(channels) + " " + shellQuoted(wav) + synth + " vol 0.5") == 0;
}

} // namespace testsupport
