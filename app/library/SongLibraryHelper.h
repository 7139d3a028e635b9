#pragma once
// The library's catalogue cache: one JSON file per library entity holding a version number and the song
// records. Albums and artists are not stored; the library groups them afresh from the songs.
//
// File: <Application Support>/SongLibrary/<entity>.vrl_library_cache_v109_49, compact UTF-8 JSON, keys in
// byte order, numbers in fixed notation with six decimals, the identifier as unsigned decimal text.
// Reading never throws and never fails: a missing, damaged or foreign file gives an empty catalogue. A file
// that cannot be parsed is renamed to "<file>.damaged" (kept, not deleted) and reported once per run.
// Writing goes to a temporary file in the same folder, flushed to disk and renamed over the old file, so a
// crash or a full disk never leaves a half-written cache.
#include "app/library/SongProperty.h"

#include <string>

class SongLibraryHelper
{
public:
    /// Extension of every cache file.
    static constexpr const char* cacheFileExtension = "vrl_library_cache_v109_49";
    /// Folder of the cache files inside the hidden data (Application Support) folder.
    static constexpr const char* cacheFolderName = "SongLibrary";

    /// The records of the entity's cache file; empty when there is none. Does not create the folder.
    static SongArray loadEntityWithName(const std::string& name);
    /// Writes the entity's cache file, creating its folder when needed. False when the file could not be
    /// written; the previous file is then left as it was.
    static bool saveEntity(const SongArray& songs, const std::string& name);
    /// The cache file's path for an entity; empty when there is no hidden data folder.
    static std::string pathForEntity(const std::string& name);

    /// The records of one cache file (see the file comment for what happens on failure).
    static SongArray loadEntityAtPath(const std::string& path);
    /// Writes one cache file by a temporary file and a rename. False when it could not be written; the file
    /// at path is then left as it was.
    static bool saveEntityAtPath(const SongArray& songs, const std::string& path);

    /// The document text that saveEntityAtPath writes.
    static std::string serialize(const SongArray& songs);
    /// Where a damaged cache file at path is set aside.
    static std::string damagedPath(const std::string& path) { return path + ".damaged"; }
};
