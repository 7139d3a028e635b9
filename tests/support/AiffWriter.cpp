#include "tests/support/AiffWriter.h"

#include <cmath>

namespace testsupport
{

std::array<uint8_t, 10> encodeExtended80(double value)
{
    std::array<uint8_t, 10> out{};
    if (!(value > 0.0))
        return out;
    int exp = 0;
    const double m = std::frexp(value, &exp); // value = m x 2^exp, m in [0.5, 1)
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    const uint32_t biased = static_cast<uint32_t>(exp - 1 + 16383);
    out[0] = static_cast<uint8_t>(biased >> 8);
    out[1] = static_cast<uint8_t>(biased);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return out;
}

// Sized once and written in place, like packPcmLE.
Bytes packPcmBE(const std::vector<int32_t>& samples, int bits)
{
    const int width = bits / 8;
    Bytes out(samples.size() * static_cast<size_t>(width));
    uint8_t* p = out.data();
    for (int32_t s : samples) {
        const auto u = static_cast<uint32_t>(s);
        for (int i = width - 1; i >= 0; --i)
            *p++ = static_cast<uint8_t>(u >> (8 * i));
    }
    return out;
}

Bytes makeCommChunkData(const AiffComm& c)
{
    Bytes d;
    putBE(d, c.channels, 2);
    putBE(d, c.frames, 4);
    putBE(d, c.bits, 2);
    const std::array<uint8_t, 10> rate = c.useRawRate ? c.rawRate : encodeExtended80(c.sampleRate);
    d.insert(d.end(), rate.begin(), rate.end());
    if (!c.compression.empty()) {
        putFixed(d, c.compression, 4);
        d.push_back(static_cast<uint8_t>(c.compressionName.size()));
        putText(d, c.compressionName);
        if ((c.compressionName.size() + 1) % 2 != 0)
            d.push_back(0); // Pascal strings are padded to even length
    }
    return d;
}

Bytes makeSsndChunkData(const Bytes& soundData, uint32_t offset, uint32_t blockSize)
{
    Bytes d;
    putBE(d, offset, 4);
    putBE(d, blockSize, 4);
    d.insert(d.end(), offset, 0xEE);
    d.insert(d.end(), soundData.begin(), soundData.end());
    return d;
}

IffWriter::IffWriter(std::string formType) : form(std::move(formType)) {}

Bytes IffWriter::bytes() const
{
    Bytes out;
    putText(out, "FORM");
    putSize(out, body.size() + 4);
    putFixed(out, form, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Id3v23Builder& Id3v23Builder::text(const std::string& frameId, const std::string& latin1)
{
    putFixed(frames, frameId, 4);
    putBE(frames, latin1.size() + 1, 4);
    putBE(frames, 0, 2); // flags
    frames.push_back(0); // ISO-8859-1
    putText(frames, latin1);
    return *this;
}

Id3v23Builder& Id3v23Builder::picture(const std::string& mime, uint8_t pictureType, const Bytes& data)
{
    Bytes f;
    f.push_back(0); // encoding
    putText(f, mime);
    f.push_back(0);
    f.push_back(pictureType);
    f.push_back(0); // empty description
    f.insert(f.end(), data.begin(), data.end());
    putText(frames, "APIC");
    putBE(frames, f.size(), 4);
    putBE(frames, 0, 2);
    frames.insert(frames.end(), f.begin(), f.end());
    return *this;
}

Bytes Id3v23Builder::bytes(size_t padding) const
{
    const size_t size = frames.size() + padding;
    Bytes out;
    putText(out, "ID3");
    out.push_back(3);
    out.push_back(0);
    out.push_back(0);
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    out.insert(out.end(), frames.begin(), frames.end());
    out.insert(out.end(), padding, 0);
    return out;
}

} // namespace testsupport
