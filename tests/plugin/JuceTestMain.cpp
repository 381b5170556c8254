#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor starts a message-thread timer in its constructor, so the tests
// run with the framework initialised and this thread as the message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
