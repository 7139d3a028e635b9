/*
 * Puts the volume stage behind the base dynamic control: a block passes through the base first and
 * then, unless the volume is at unity, through the volume in place. The sample rate goes to both,
 * while trim and volume live in the volume object alone. Process leaves its latest unity result in
 * an atomic flag, which lets getActivity answer without touching the audio thread's state.
 */
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"

#include "engine/dsp/dynamics/AudioPlayerVolume.h"

// The base is built first, so the volume gets the base's channelCount and not the raw argument.
DynamicControlForPlayer::DynamicControlForPlayer(int channels)
    : CDynamicControl(channels), volume(std::make_unique<AudioPlayerVolume>(channelCount))
{
}

// Defined here because unique_ptr needs the complete AudioPlayerVolume to delete it.
DynamicControlForPlayer::~DynamicControlForPlayer() = default;

void DynamicControlForPlayer::setSampleRate(uint64_t rate)
{
    volume->setSampleRate(rate);
    CDynamicControl::setSampleRate(rate);
}

float DynamicControlForPlayer::takePeak(unsigned channel)
{
    const float peak = CDynamicControl::takePeak(channel);
    // -200 means "no level": it is not shifted by the volume.
    if (peak <= kSilentPeakDb)
        return peak;
    // Gains in dB add up: a base peak of -6 with trim -2 and volume -10 reads -18.
    return peak + volume->getTrimDb() + volume->getVolumeDb();
}

uint32_t DynamicControlForPlayer::process(float* const* planes, uint32_t count)
{
    count = CDynamicControl::process(planes, count);
    // Take any change first, so that a change that cancelled itself leaves nothing stale behind.
    volume->applyPending();
    const bool unity = volume->isUnity();
    volumeIsUnity.store(unity, std::memory_order_relaxed);
    if (!unity)
        volume->process(planes, static_cast<int32_t>(count));
    return count;
}

uint32_t DynamicControlForPlayer::processCopy(const float* const* input, float* const* output, uint32_t count)
{
    return CDynamicControl::processCopy(input, output, count);
}

int DynamicControlForPlayer::getActivity() const
{
    const int activity = CDynamicControl::getActivity();
    // The flag starts false, so a base activity of 2 reads as 1 until a first block has found the
    // volume at unity.
    if (activity == 2 && !volumeIsUnity.load(std::memory_order_relaxed))
        return 1;
    return activity;
}

float DynamicControlForPlayer::setTrimDb(float db)
{
    return volume->setTrimDb(db);
}

float DynamicControlForPlayer::setVolumeDb(float db)
{
    return volume->setVolumeDb(db);
}

float DynamicControlForPlayer::getVolumeDb() const
{
    return volume->getVolumeDb();
}

float DynamicControlForPlayer::getTrimDb() const
{
    return volume->getTrimDb();
}
