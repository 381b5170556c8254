#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor and the editor start message-thread timers, so the tests run with
// the framework initialised and this thread as the message thread; the tests call
// the timer ticks themselves.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
