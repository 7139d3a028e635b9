#pragma once
// A picture size in points, as the artwork calls take it.
struct ArtworkSize {
    double width = 0.0;
    double height = 0.0;
};
