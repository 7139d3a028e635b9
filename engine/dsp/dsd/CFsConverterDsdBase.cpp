/*
 * Builds and frees the DSD low-pass that the derived converters run, setting its attenuation and
 * Bessel term count before setup fixes length, rate and cut-off.
 */
#include "engine/dsp/dsd/CFsConverterDsdBase.h"

#include "engine/dsp/fir/CDsdFilter.h"

namespace
{
constexpr int32_t kDesignRate = 2822400;
constexpr int32_t kBesselTerms = 15;
} // namespace

CFsConverterDsdBase::CFsConverterDsdBase(uint32_t channels, bool highQuality) : dsdFilter(new CDsdFilter(channels))
{
    dsdFilter->setAttenuation(highQuality ? 35.0 : 27.0);
    dsdFilter->setBesselTerms(kBesselTerms);
    dsdFilter->setup(highQuality ? 73 : 33, kDesignRate, highQuality ? 68000 : 68900, 0.0);
}

CFsConverterDsdBase::~CFsConverterDsdBase()
{
    delete dsdFilter;
}
