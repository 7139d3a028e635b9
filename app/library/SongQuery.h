#pragma once
// A predicate over song records, built by one of the initialisers and handed to a library's querySongs or
// queryOneSong. Immutable once made: it may be made on one thread and run on another.
#include "app/library/SongProperty.h"

#include <cstdint>
#include <functional>
#include <string>

class SongQuery
{
public:
    using Predicate = std::function<bool(const SongProperty&)>;

    /// Matches the song whose identifier equals the given one.
    static SongQuery initWithIdentifier(uint64_t identifier);
    /// Matches the songs whose filePath equals the text (case-sensitive; canonically equivalent Unicode
    /// sequences are equal). A song without a path matches no text.
    static SongQuery initWithFilePath(const std::string& filePath);

    /// Runs the stored predicate; false when none is set.
    bool predicate(const SongProperty& song) const { return query_ && query_(song); }
    const Predicate& query() const { return query_; }
    void setQuery(Predicate predicate) { query_ = std::move(predicate); }

private:
    explicit SongQuery(Predicate predicate) : query_(std::move(predicate)) {}

    Predicate query_;
};
