#include "platform/ui/FontFace.h"

#include "platform/foundation/Bundle.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <mutex>

namespace platform::ui
{

namespace
{

std::mutex mutex;
FT_Library library = nullptr;

class FaceCache : public juce::DeletedAtShutdown
{
public:
    ~FaceCache() override
    {
        // The faces' destructors take the lock themselves.
        auto doomed = std::move(faces);
        faces.clear();
        doomed.clear();
        clearSingletonInstance();
    }

    std::map<std::string, std::shared_ptr<FontFace>> faces;

    JUCE_DECLARE_SINGLETON(FaceCache, false)
};

JUCE_IMPLEMENT_SINGLETON(FaceCache)

struct FontMap {
    std::map<std::string, std::vector<std::string>> names;
    std::vector<std::string> fallbackRegular, fallbackBold;
    std::vector<std::filesystem::path> folders;
};

std::vector<std::string> stringsOf(const juce::var& v)
{
    std::vector<std::string> out;
    if (auto* a = v.getArray())
        for (const auto& s : *a)
            out.push_back(s.toString().toStdString());
    else if (v.isString())
        out.push_back(v.toString().toStdString());
    return out;
}

const FontMap& fontMap()
{
    static const FontMap map = [] {
        FontMap m;
        const auto file = platform::Bundle::mainBundle().resourcePath() / "fonts.json";
        const auto json = juce::JSON::parse(juce::File(file.string()).loadFileAsString());
        if (auto* fonts = json["fonts"].getDynamicObject())
            for (const auto& p : fonts->getProperties())
                m.names[p.name.toString().toStdString()] = stringsOf(p.value);
        m.fallbackRegular = stringsOf(json["fallback"]["regular"]);
        m.fallbackBold = stringsOf(json["fallback"]["bold"]);
        for (const auto& f : stringsOf(json["folders"]))
            m.folders.emplace_back(f);
        return m;
    }();
    return map;
}

std::shared_ptr<FontFace> loadFirst(const std::vector<std::string>& candidates)
{
    for (const auto& c : candidates) {
        std::filesystem::path p(c);
        if (p.is_absolute()) {
            if (auto f = FontFace::load(p))
                return f;
            continue;
        }
        for (const auto& folder : fontMap().folders)
            if (auto f = FontFace::load(folder / p))
                return f;
    }
    return nullptr;
}

bool isBoldName(const std::string& n)
{
    return n.find("Bold") != std::string::npos;
}

} // namespace

FontFace::~FontFace()
{
    std::lock_guard lock(mutex);
    if (ftFace != nullptr)
        FT_Done_Face(static_cast<FT_Face>(ftFace));
}

std::shared_ptr<FontFace> FontFace::load(const std::filesystem::path& file)
{
    // Faces stay loaded until JUCE shuts down (a handful of files, read once); they go then, before JUCE's
    // own objects are counted as leaked.
    {
        std::lock_guard lock(mutex);
        auto& faces = FaceCache::getInstance()->faces;
        if (auto it = faces.find(file.string()); it != faces.end())
            return it->second;
    }
    juce::File jf(file.string());
    if (!jf.existsAsFile())
        return nullptr;
    std::shared_ptr<FontFace> face(new FontFace());
    face->path = file;
    if (!jf.loadFileAsData(face->bytes) || face->bytes.getSize() == 0)
        return nullptr;
    std::lock_guard lock(mutex);
    if (library == nullptr && FT_Init_FreeType(&library) != 0)
        return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(face->bytes.getData()), (FT_Long)face->bytes.getSize(),
                           0, &ft) != 0)
        return nullptr;
    face->ftFace = ft;
    face->upm = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
    face->asc = ft->ascender;
    face->desc = ft->descender;
    face->gap = std::max(0, ft->height - (ft->ascender - ft->descender));
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 != nullptr && os2->version >= 2)
        face->cap = os2->sCapHeight;
    else
        face->cap = face->asc * 7 / 10;
    face->typeface = juce::Typeface::createSystemTypefaceFor(face->bytes.getData(), face->bytes.getSize());
    FaceCache::getInstance()->faces[file.string()] = face;
    return face;
}

std::shared_ptr<FontFace> FontFace::forDesignName(const std::string& designName)
{
    const auto& m = fontMap();
    auto it = m.names.find(designName);
    if (it == m.names.end())
        return nullptr;
    return loadFirst(it->second);
}

std::shared_ptr<FontFace> FontFace::fallbackFor(const std::string& designName)
{
    const auto& m = fontMap();
    return loadFirst(isBoldName(designName) ? m.fallbackBold : m.fallbackRegular);
}

bool FontFace::hasGlyph(juce::juce_wchar c) const
{
    std::lock_guard lock(mutex);
    return FT_Get_Char_Index(static_cast<FT_Face>(ftFace), (FT_ULong)c) != 0;
}

juce::Font FontFace::juceFont(double points) const
{
    // JUCE's height spans ascender to descender of the face; the em is a part of it.
    const double height = points * (double)(asc - desc) / (double)upm;
    return juce::Font(typeface).withHeight((float)height);
}

} // namespace platform::ui
