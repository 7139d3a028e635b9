// Test entry point: JUCE's message manager and GUI statics exist for every test.
#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    // Queued and delayed tasks must not reach JUCE's message queue while it is torn down.
    dispatch::shutdown();
    return result;
}
