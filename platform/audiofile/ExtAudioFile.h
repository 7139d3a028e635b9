#pragma once
// The extended audio file services and audio file properties that the system-decoded reader uses, built on
// FFmpeg: open a local file, describe it, decode it into 32-bit integer planes, seek sample-exactly, and read
// its bit rate, data size, information dictionary and album artwork. Only local files are opened.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace audiofile
{

/// 0 on success, a negative code otherwise.
using Status = int32_t;
constexpr Status kNoErr = 0;
constexpr Status kErrInvalidUrl = -1;      ///< not a "file:" URL
constexpr Status kErrCannotOpen = -2;      ///< the file cannot be opened or holds no decodable audio stream
constexpr Status kErrInvalidHandle = -3;   ///< a null handle or argument
constexpr Status kErrFormatRefused = -4;   ///< a client format this service cannot deliver
constexpr Status kErrPropertyMissing = -5; ///< the property is not available for this file
constexpr Status kErrSeek = -6;            ///< the frame lies outside the file or the decoder cannot restart
constexpr Status kErrRead = -7;            ///< the buffer list does not match the client format

/// A four-character code, first character in the most significant byte.
constexpr uint32_t fourCC(const char (&text)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kFormatLinearPcm = fourCC("lpcm");
constexpr uint32_t kFormatMpegLayer3 = fourCC(".mp3");
constexpr uint32_t kFormatMpeg4Aac = fourCC("aac ");
constexpr uint32_t kFormatAppleLossless = fourCC("alac");
constexpr uint32_t kFormatFlac = fourCC("flac");

// Linear PCM format flags.
constexpr uint32_t kFlagIsFloat = 1;
constexpr uint32_t kFlagIsBigEndian = 2;
constexpr uint32_t kFlagIsSignedInteger = 4;
constexpr uint32_t kFlagIsPacked = 8;
constexpr uint32_t kFlagIsNonInterleaved = 32;
// Apple Lossless format flags: the source bit depth.
constexpr uint32_t kAlacFlag16BitSource = 1;
constexpr uint32_t kAlacFlag20BitSource = 2;
constexpr uint32_t kAlacFlag24BitSource = 3;
constexpr uint32_t kAlacFlag32BitSource = 4;

/// A stream description (40 bytes).
struct StreamDescription {
    double sampleRate = 0.0;
    uint32_t formatId = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0; ///< 0 for compressed formats
    uint32_t reserved = 0;
};

/// One buffer of a buffer list: for non-interleaved data one channel's samples.
struct AudioBuffer {
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};

/// Buffers for up to kMaxBuffers channels; `count` of them are used.
struct AudioBufferList {
    static constexpr uint32_t kMaxBuffers = 8;
    uint32_t count = 0;
    AudioBuffer buffers[kMaxBuffers];
};

class ExtAudioFile;
class AudioFile;
using ExtAudioFileRef = ExtAudioFile*;
using AudioFileId = AudioFile*;

/// Text values of the information dictionary by key (UTF-8): "title", "artist", "album", "encoding
/// application", "genre", "composer", "year", "track number", "recorded date" where the file has them.
using InfoDictionary = std::map<std::string, std::string>;

/// The name of a compressed format: "MP3", "AAC", "ALAC" or "FLAC"; null for any other format ID.
const char* compressedFormatName(uint32_t formatId);

/// Bits per sample of a stream: its bits per channel when not 0 (low 16 bits); for Apple Lossless and FLAC the
/// source depth in the flags (0 and 1 give 16, 2 gives 20, 3 gives 24, others 32); 32 otherwise.
uint32_t sourceBitDepth(const StreamDescription& description);

/// The file URL of a local path (UTF-8): "file:" followed by the path, a leading "~" replaced by $HOME.
std::string fileUrlForPath(const std::string& path);

/// Opens the file named by a "file:" URL for decoding. The handle is released with extAudioFileDispose.
Status extAudioFileOpenUrl(const std::string& url, ExtAudioFileRef* outFile);
/// The file's stream description: rate, format ID (".mp3", "aac ", "alac", "lpcm", ...), flags, channels,
/// bits per channel (0 for lossy formats; for ALAC the flags carry the source bit depth).
Status extAudioFileGetFileDataFormat(ExtAudioFileRef file, StreamDescription* outFormat);
/// Frames of the decoded file: exact for MP4-family files and MP3 files with an encoder header, an estimate
/// from the stream's duration otherwise.
Status extAudioFileGetFileLengthFrames(ExtAudioFileRef file, int64_t* outFrames);
/// Sets the format reads deliver; only non-interleaved signed 32-bit linear PCM at the file's rate and
/// channel count is accepted.
Status extAudioFileSetClientDataFormat(ExtAudioFileRef file, const StreamDescription& format);
/// The underlying audio file, owned by the handle.
Status extAudioFileGetAudioFile(ExtAudioFileRef file, AudioFileId* outAudioFile);
/// Decodes up to *ioFrames frames into the buffers (one per channel); *ioFrames receives the frames
/// delivered, 0 at the end of the file. Once reading the file has failed (an I/O error), the read that has
/// nothing more to deliver fails with kErrRead (a seek tries again).
Status extAudioFileRead(ExtAudioFileRef file, uint32_t* ioFrames, AudioBufferList* buffers);
/// Moves to a frame, sample-exactly: the next read delivers the samples a read from the start would have
/// delivered there.
Status extAudioFileSeek(ExtAudioFileRef file, int64_t frame);
/// The frame the next read delivers.
Status extAudioFileTell(ExtAudioFileRef file, int64_t* outFrame);
/// Closes the file and releases the handle.
Status extAudioFileDispose(ExtAudioFileRef file);

/// Nominal bit rate in bits per second; 0 for variable-bit-rate MP3 files.
Status audioFileGetBitRate(AudioFileId file, uint32_t* outBitRate);
/// Bytes of audio data.
Status audioFileGetAudioDataByteCount(AudioFileId file, uint64_t* outBytes);
Status audioFileGetInfoDictionary(AudioFileId file, InfoDictionary* outInfo);
/// The attached picture's bytes; kErrPropertyMissing without one.
Status audioFileGetAlbumArtwork(AudioFileId file, std::vector<uint8_t>* outData);

} // namespace audiofile
