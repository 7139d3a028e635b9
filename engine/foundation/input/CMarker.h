#pragma once
// An ascending list of marker times in seconds; times equal after rounding to whole milliseconds count as one.
#include <cstdint>
#include <vector>

class CMarker
{
public:
    CMarker();
    virtual ~CMarker();
    CMarker(const CMarker&) = default;
    CMarker& operator=(const CMarker&) = default;

    void clear();
    uint64_t getCount() const;
    /// Inserts t in key order; false (nothing inserted) when an entry has the same millisecond key.
    bool add(double t);
    /// Replaces the contents with the other list's times, added one by one with the rule of add.
    void assign(const CMarker& other);
    /// The time at an index; 0.0 outside 0..count-1.
    double get(int32_t index) const;
    /// Index of the last entry whose time is <= t; -1 when none.
    int32_t getIndexAt(double t) const;

    /// The millisecond key of a time: (int64)(t x 1000 + 0.5).
    static int64_t keyOf(double t);

private:
    std::vector<double> times;
};
