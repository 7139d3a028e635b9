/*
 * Turns devices, internal errors and played songs into outbox records, provided the user's consent
 * and the network allow it. Each report method asks mayReport first and then hands its fields to
 * save, which queues a block on the outbox writer, where the installation id is added and the
 * record stored. Consent and reachability are read afresh for each report, so a change takes
 * effect with the next one. Song paths go through pathForReport, which strips the folders above
 * the library.
 */
#include "app/services/VRLCloudReporter.h"

#include "platform/foundation/AppFolders.h"
#include "platform/services/InternalErrorReport.h"

#include <system_error>

#ifndef VIRELO_VERSION_STRING
// Stands in when the build defines no version.
#define VIRELO_VERSION_STRING "0.0.0"
#endif

namespace
{

// The part of path below folder, or nullopt when path does not lie inside it.
std::optional<std::string> relativeInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Compares whole path components, not characters, so /a/Music2/x.flac does not count as inside
    // /a/Music. Both paths are normalised first, so a ".." that leads out of the folder is
    // resolved before the comparison.
    if (folder.empty())
        return std::nullopt;
    const std::filesystem::path base = folder.lexically_normal();
    const std::filesystem::path full = path.lexically_normal();
    auto b = base.begin();
    auto f = full.begin();
    // A folder written with a trailing slash ends in an empty component; stopping there lets
    // /a/Music/ match like /a/Music.
    for (; b != base.end() && !b->empty(); ++b, ++f)
        if (f == full.end() || *f != *b)
            return std::nullopt;
    std::filesystem::path rest;
    for (; f != full.end(); ++f)
        rest /= *f;
    // Nothing is left when the path is the folder itself, which does not count as inside.
    if (rest.empty())
        return std::nullopt;
    return rest.generic_string();
}

} // namespace

VRLCloudReporter* VRLCloudReporter::sharedInstance()
{
    // The initialiser of a local static runs once, even when several threads make the first call
    // together.
    static VRLCloudReporter* instance = [] {
        // Lives until the process ends; internal errors reach it from then on.
        auto* reporter = new VRLCloudReporter(platform::UserDefaults::standard(), VRLOutboxWriter::sharedWriter());
        reporter->receiveInternalErrors();
        return reporter;
    }();
    return instance;
}

std::string VRLCloudReporter::versionString()
{
    return VIRELO_VERSION_STRING;
}

VRLCloudReporter::VRLCloudReporter(platform::UserDefaults& store, std::shared_ptr<VRLOutboxWriter> outboxWriter,
                                   std::shared_ptr<Reachability> monitor)
    : defaults(store), writer(std::move(outboxWriter)), reachability(std::move(monitor))
{
}

bool VRLCloudReporter::isAnalyticsAllowed(const platform::UserDefaults& store)
{
    // Reporting is opt-in: without the user's choice nothing is recorded.
    const auto value = store.objectForKey(enableAnalyticsKey);
    // A stored value that cannot be read as a boolean counts as no consent.
    return value && value->toBool().value_or(false);
}

bool VRLCloudReporter::isReachable() const
{
    // Without a monitor of its own, the reporter looks up the installed one at each call, so it
    // follows a later replacement.
    const auto monitor = reachability ? reachability : Reachability::reachabilityForInternetConnection();
    return monitor->currentReachabilityStatus() != NetworkStatus::NotReachable;
}

bool VRLCloudReporter::mayReport() const
{
    // The writer is tested here because save uses it without a check; every caller of save must
    // pass this test first.
    return writer && isEnabled() && isReachable();
}

void VRLCloudReporter::setApplicationId(const std::string& id, const std::string& key)
{
    // Kept for an uploader; never logged and never written to the outbox.
    applicationId = id;
    clientKey = key;
}

void VRLCloudReporter::save(std::string kind, std::vector<OutboxField> fields, bool withTimeZone)
{
    std::optional<std::string> zone;
    if (withTimeZone)
        zone = timeZoneSource ? timeZoneSource() : std::string();
    // The time zone is read before this point, on the caller's thread, while the block runs later
    // with its own copies of the kind, fields and zone. It is mutable because it appends to those
    // fields.
    writer->async([kind = std::move(kind), fields = std::move(fields), zone](ServiceOutbox& outbox) mutable {
        fields.push_back({"installationId", outbox.installationId()});
        // An unknown zone keeps its key with an empty OutboxValue; a record saved without a time
        // zone has no such key.
        if (zone)
            fields.push_back({"timeZone", zone->empty() ? OutboxValue() : OutboxValue(*zone)});
        outbox.save(kind, fields);
    });
}

void VRLCloudReporter::reportAudioDevice(const std::string& name)
{
    if (!mayReport())
        return;
    save("AudioDevice", {{"name", name}, {"version", versionString()}}, true);
}

void VRLCloudReporter::reportInternalError(const std::string& name, int32_t code)
{
    if (!mayReport())
        return;
    save("Error", {{"name", name}, {"code", int64_t{code}}, {"version", versionString()}}, false);
}

void VRLCloudReporter::reportSongInfo(const std::string& songTitle, const std::string& albumTitle,
                                      const std::string& albumArtist, const std::string& format,
                                      const std::string& filePath, unsigned int sampleRate,
                                      unsigned int outputSampleRate, bool isiPodSongList)
{
    if (!mayReport())
        return;
    save("SongInfo",
         {{"songinfo_song_title", songTitle},
          {"songinfo_album_title", albumTitle},
          {"songinfo_album_artist", albumArtist},
          {"songinfo_song_format", format},
          {"songinfo_song_filepath", pathForReport(filePath)},
          {"songinfo_song_sampleRate", int64_t{sampleRate}},
          {"songinfo_output_sampleRate", int64_t{outputSampleRate}},
          {"songinfo_songlist", std::string(isiPodSongList ? "iPod" : "HiRes")},
          {"version", versionString()}},
         true);
}

void VRLCloudReporter::receiveInternalErrors()
{
    // The receiver holds a bare pointer to this reporter, so destroying the reporter while it is
    // installed would leave the pointer dangling.
    setInternalErrorReceiver([this](const std::string& name, int32_t code) { reportInternalError(name, code); });
}

void VRLCloudReporter::waitUntilSaved()
{
    if (writer)
        writer->waitUntilSaved();
}

std::string VRLCloudReporter::pathForReport(const std::string& filePath)
{
    std::string path = filePath;
    if (path.rfind("file://", 0) == 0)
        path.erase(0, 7);
    else if (path.find("://") != std::string::npos)
        return filePath; // an item URL names no folder
    if (path.empty() || path[0] != '/')
        return path; // already relative to its library folder
    // Documents is tried before Music, and the first folder that contains the path decides. With
    // Music at /a/Music, /a/Music/x/b.flac is stored as x/b.flac.
    for (const auto& folder : {platform::AppFolders::documents(false), platform::AppFolders::music()})
        if (auto relative = relativeInside(path, folder))
            return *relative;
    // Outside both folders only the last component is kept, so /mnt/disk/b.flac gives b.flac and
    // the user's folder names stay out of the record.
    return std::filesystem::path(path).lexically_normal().filename().string();
}
