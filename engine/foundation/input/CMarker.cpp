/*
 * Keeps marker times sorted and distinct by their millisecond keys, while the stored times stay
 * unrounded. Insertion goes through add, which assign also uses.
 */
#include "engine/foundation/input/CMarker.h"

#include <cmath>

CMarker::CMarker() = default;
CMarker::~CMarker() = default;

void CMarker::clear()
{
    times.clear();
}

uint64_t CMarker::getCount() const
{
    return times.size();
}

int64_t CMarker::keyOf(double t)
{
    // Adding half before truncation rounds: 1.2346 gives 1235.1 and key 1235, 1.2344 gives key
    // 1234.
    const double scaled = t * 1000.0 + 0.5;
    // Saturate instead of converting an out-of-range value (undefined behaviour).
    if (scaled >= 9.2e18)
        return INT64_MAX;
    if (scaled <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(scaled);
}

bool CMarker::add(double t)
{
    if (std::isnan(t))
        return false; // a time without a key cannot be ordered
    const int64_t key = keyOf(t);
    for (auto it = times.begin(); it != times.end(); ++it) {
        const int64_t k = keyOf(*it);
        if (k == key)
            return false;
        // Inserting before the first larger key keeps the order; the loop must end here because
        // insert invalidates the iterator.
        if (k > key) {
            times.insert(it, t);
            return true;
        }
    }
    times.push_back(t);
    return true;
}

void CMarker::assign(const CMarker& other)
{
    // Clearing would otherwise empty the list about to be read.
    if (&other == this)
        return;
    times.clear();
    for (double t : other.times)
        add(t);
}

double CMarker::get(int32_t index) const
{
    if (index < 0 || static_cast<uint64_t>(index) >= times.size())
        return 0.0;
    return times[static_cast<size_t>(index)];
}

int32_t CMarker::getIndexAt(double t) const
{
    int32_t found = -1;
    for (size_t i = 0; i < times.size(); ++i) {
        // Compares unrounded times, so a marker at 1.0004 is not yet reached at 1.0.
        if (times[i] <= t)
            found = static_cast<int32_t>(i);
        else
            break;
    }
    return found;
}
