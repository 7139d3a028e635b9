#include "tests/support/DsdiffWriter.h"

#include "tests/support/TempDir.h"

#include <algorithm>

namespace testsupport
{
namespace
{

using Bytes = std::vector<uint8_t>;

void putBe(Bytes& out, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putId(Bytes& out, const std::string& id)
{
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

void putText(Bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
}

// id, 64-bit size, body, pad byte when the body is odd.
Bytes chunk(const std::string& id, const Bytes& body, std::optional<uint64_t> sizeOverride = std::nullopt)
{
    Bytes out;
    putId(out, id);
    putBe(out, sizeOverride.value_or(body.size()), 8);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

std::vector<uint8_t> makeDsdiff(const DsdiffSpec& spec)
{
    Bytes body;
    putId(body, spec.formType);
    if (spec.writeFver) {
        Bytes v;
        putBe(v, 0x01050000, 4);
        append(body, chunk("FVER", v));
    }
    if (spec.extraChunks)
        append(body, chunk("ZZZZ", Bytes{1, 2, 3}));
    if (spec.writeProp) {
        Bytes prop;
        putId(prop, "SND ");
        if (spec.writeFs) {
            Bytes fs;
            putBe(fs, spec.sampleRate, 4);
            append(prop, chunk("FS  ", fs));
        }
        if (spec.extraChunks)
            append(prop, chunk("ABSS", Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
        if (spec.writeChnl) {
            Bytes ch;
            putBe(ch, spec.channels, 2);
            static const char* const ids[] = {"SLFT", "SRGT", "C   ", "LFE ", "LS  ", "RS  "};
            for (uint16_t i = 0; i < spec.channels; ++i)
                putId(ch, spec.channels == 1 ? "C   " : (i < 6 ? ids[i] : "C000"));
            append(prop, chunk("CHNL", ch));
        }
        if (spec.writeCmpr) {
            Bytes c;
            putId(c, spec.compression);
            c.push_back(static_cast<uint8_t>(spec.compressionName.size()));
            putText(c, spec.compressionName);
            append(prop, chunk("CMPR", c));
        }
        append(body, chunk("PROP", prop));
    }

    Bytes tags;
    if (!spec.comments.empty()) {
        Bytes c;
        putBe(c, spec.comments.size(), 2);
        for (const auto& m : spec.comments) {
            putBe(c, m.year, 2);
            c.push_back(m.month);
            c.push_back(m.day);
            c.push_back(m.hour);
            c.push_back(m.minutes);
            putBe(c, m.type, 2);
            putBe(c, m.reference, 2);
            putBe(c, m.text.size(), 4);
            putText(c, m.text);
            if (m.text.size() & 1)
                c.push_back(0);
        }
        append(tags, chunk("COMT", c));
    }
    if (spec.title || spec.artist || !spec.markers.empty()) {
        Bytes d;
        for (const auto& m : spec.markers) {
            Bytes r;
            putBe(r, m.hours, 2);
            r.push_back(m.minutes);
            r.push_back(m.seconds);
            putBe(r, m.samples, 4);
            putBe(r, static_cast<uint32_t>(m.offset), 4);
            putBe(r, m.type, 2);
            putBe(r, m.channel, 2);
            putBe(r, m.flags, 2);
            putBe(r, m.text.size(), 4);
            putText(r, m.text);
            append(d, chunk("MARK", r));
        }
        if (spec.artist) {
            Bytes t;
            putBe(t, spec.artist->size(), 4);
            putText(t, *spec.artist);
            append(d, chunk("DIAR", t));
        }
        if (spec.title) {
            Bytes t;
            putBe(t, spec.title->size(), 4);
            putText(t, *spec.title);
            append(d, chunk("DITI", t));
        }
        append(tags, chunk("DIIN", d));
    }

    if (spec.tagsBeforeSound)
        append(body, tags);
    if (spec.writeSound) {
        size_t perChannel = spec.dsd.empty() ? 0 : SIZE_MAX;
        for (const auto& p : spec.dsd)
            perChannel = std::min(perChannel, p.size());
        Bytes s;
        s.reserve(perChannel * spec.dsd.size());
        for (size_t i = 0; i < perChannel; ++i)
            for (const auto& p : spec.dsd)
                s.push_back(p[i]);
        append(body, chunk(spec.compression == "DST " ? "DST " : "DSD ", s, spec.soundSizeOverride));
    }
    if (!spec.tagsBeforeSound)
        append(body, tags);

    Bytes out;
    putId(out, spec.formId);
    putBe(out, body.size(), 8);
    append(out, body);
    if (spec.truncateTo && *spec.truncateTo < out.size())
        out.resize(*spec.truncateTo);
    return out;
}

bool writeDsdiff(const std::filesystem::path& path, const DsdiffSpec& spec)
{
    const auto bytes = makeDsdiff(spec);
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace testsupport
