#pragma once
// Document type identifiers and the file name extensions they stand for. The system's own types are known from
// the start; an application declares its own (and other applications' types it wants to accept) with
// declareType, as it would in its exported type list. A list of types becomes a filter of extensions for the
// file chooser: types that cover any data file make the filter accept any file; unknown types add nothing.
#include <optional>
#include <string>
#include <vector>

namespace platform::ui
{

class DocumentTypes
{
public:
    /// The system's WAVE audio type.
    static constexpr const char* waveAudio = "com.microsoft.waveform-audio";
    /// Any data file.
    static constexpr const char* data = "public.data";

    /// Declares (or replaces) a type with its extensions (without dots; matched in any case). An empty
    /// identifier is ignored.
    static void declareType(const std::string& identifier, std::vector<std::string> extensions);
    /// The extensions of a type, lower-cased; empty for an unknown type and for the types covering any file.
    static std::vector<std::string> extensionsForType(const std::string& identifier);
    /// True for the types under which any file falls ("public.data", "public.item", "public.content").
    static bool coversAnyFile(const std::string& identifier);
    /// The extensions a list of types accepts, lower-cased, in the order of first appearance without repeats;
    /// none (std::nullopt) when one of the types covers any file.
    static std::optional<std::vector<std::string>> extensionsForTypes(const std::vector<std::string>& identifiers);
    /// A file chooser's wildcard list ("*.wav;*.WAV;...") for the extensions; "*" for any file.
    static std::string wildcardPattern(const std::optional<std::vector<std::string>>& extensions);
};

} // namespace platform::ui
