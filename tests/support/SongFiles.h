#pragma once
// Small song files that the player's readers open, for the tests that hand files to the player or import them:
// their bytes depend on a mark text, so that copies can be told apart by their contents. A WAV (16-bit, 8 kHz,
// stereo) is built here; a FLAC is encoded by JUCE's FLAC writer with the system's libFLAC; a DSF (DSD64) comes
// from the DSF writer. The samples carry the mark's bytes, a tenth of a second of them.
#include "tests/support/WavWriter.h"

#include <filesystem>
#include <string>

namespace testsupport
{

/// The bytes of a song file of the extension ("wav", "flac" or "dsf", any case) that carries the mark; empty for
/// another extension.
Bytes makeSongFile(const std::string& extension, const std::string& mark);
/// The same bytes as text (to compare with a file's contents read as text).
std::string songFileText(const std::string& extension, const std::string& mark);
/// Writes the song file of the path's extension, making its folder; false when it cannot be written.
bool writeSongFile(const std::filesystem::path& path, const std::string& mark);

} // namespace testsupport
