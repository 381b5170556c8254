/*
 * Runs the processor's audio path under conditions a host can create. processBlock must not
 * allocate while settings, block sizes, programs and A/B slots change between blocks and a NaN
 * trips the output guard. A blown-up block must be silenced without spoiling the next one, a
 * one-channel block must pass through untouched, and near-neutral settings must be transparent
 * with no latency. The parameter snapshot and band centres must follow plain values. denormalMode
 * lets tests check that processBlock leaves the floating-point denormal bits as it found them.
 */
#include "CountingAllocator.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace test_support;
namespace id = orvane::ids;

namespace
{
// The flush-to-zero and denormals-are-zero bits of the floating-point control register.
unsigned long denormalMode()
{
#if defined(__x86_64__) || defined(__i386__)
    return _mm_getcsr() & 0x8040u;
#elif defined(__aarch64__)
    unsigned long fpcr;
    asm volatile("mrs %0, fpcr"
                 : "=r"(fpcr));
    return fpcr & (1ul << 24);
#else
    // Other architectures always report 0, so the restore checks pass trivially there.
    return 0;
#endif
}
} // namespace

TEST (ProcessorAudio, NoAllocationInProcessBlockOnAnyPath)
{
    OrvaneProcessor p;
    FakePlayHead head;
    head.bpm = 128.0;
    // The play head is detached at the end, so the processor keeps no pointer to this stack
    // object.
    p.setPlayHead (&head);
    prepare (p);
    NoiseSource noise;
    noise.sideGain = 1.6f;
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;

    // Picked by round % 8, so 24 rounds use each size three times, including an empty block and
    // the full 4096 the buffer holds.
    const int sizes[] = { 512, 1, 0, 17, 4096, 333, 64, 2 };
    long allocations = 0;
    for (int round = 0; round < 24; ++round)
    {
        // A program change or an A/B switch between blocks, as a host or the editor makes them.
        if (round % 4 == 1)
            p.setCurrentProgram (round % p.getNumPrograms());
        if (round % 4 == 3)
            p.viewModel().switchAb();
        // Settings change between blocks, as host automation does.
        setPlain (p, id::width, round % 2 ? 220.0f : 40.0f);
        setPlain (p, id::monoBelow, round % 3 ? 20.0f : 300.0f);
        setPlain (p, id::tuneKey, (float) (round % 12)); // a retune mid-stream
        setPlain (p, id::tuneOn, round % 5 ? 1.0f : 0.0f);
        setPlain (p, id::audition, (float) (round % 3));
        if (round == 6)
            p.assistRun.startAssist(); // a run starting mid-stream

        const int n = sizes[round % 8];
        // A view over buffer's storage, built before the counting scope starts.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        noise.fill (block);
        if (round == 13 && n > 0)
            block.setSample (1, n / 2, std::numeric_limits<float>::quiet_NaN()); // guard trip: re-prepare on the audio thread

        // Only processBlock runs inside the counting scope.
        alloc_test::CountAllocations scope;
        p.processBlock (block, midi);
        allocations += scope.count();
    }
    EXPECT_EQ (allocations, 0);
    // Round 13 uses 333 samples, so the NaN is written and must have reached the guard at least
    // once.
    EXPECT_GE (p.outputGuard.tripCount, 1u);
    p.setPlayHead (nullptr);
}

TEST (ProcessorAudio, GuardSilencesABlownUpBlockAndTheNextCleanBlockSoundsNormal)
{
    OrvaneProcessor p;
    prepare (p, 44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // 1e30 is finite but must be treated as blown up like NaN and infinity.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f };
    for (float value : bad)
    {
        buffer.clear();
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, value);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << value;

        // A mono sine afterwards comes out finite and mono at about its level.
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.1f * (float) i));
        // Both channels carry the same sine, a mono signal that must stay mono.
        buffer.copyFrom (1, 0, buffer, 0, 0, 256);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
            EXPECT_NEAR (buffer.getSample (0, i), 0.5f * std::sin (0.1f * (float) i), 1e-3f);
            EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
        }
    }
}

TEST (ProcessorAudio, OneChannelBufferPassesUntouchedAndDenormalModeIsRestored)
{
    OrvaneProcessor p;
    prepare (p);
    juce::AudioBuffer<float> mono (1, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, 0.01f * (float) i);
    // Capture is on, so a one-channel block would add to the count unless it were skipped.
    p.assist.capturing = true;

    const auto before = denormalMode();
    p.processBlock (mono, midi);
    EXPECT_EQ (denormalMode(), before);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (mono.getSample (0, i), 0.01f * (float) i);
    EXPECT_EQ (p.assist.progress().count, 0) << "a one-channel block captures nothing";

    juce::AudioBuffer<float> stereo (2, 64);
    stereo.clear();
    p.processBlock (stereo, midi);
    EXPECT_EQ (denormalMode(), before);
}

TEST (ProcessorAudio, NeutralSettingsPassAudioThroughAndPrepareStartsWithoutGlide)
{
    OrvaneProcessor p;
    // Set before prepare: processing starts at these values with no fade.
    setPlain (p, id::safe, 0.0f);
    setPlain (p, id::monoBelow, 20.0f);
    prepare (p);
    NoiseSource noise;
    juce::AudioBuffer<float> buffer (2, 480), input (2, 480);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        noise.fill (input);
        buffer.makeCopyOf (input);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 480; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 1e-6f) << block;
    }
    // The transparent path adds no latency.
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorAudio, SnapshotFollowsTheParameters)
{
    OrvaneProcessor p;
    setPlain (p, id::width, 150.0f);
    setPlain (p, id::trimHigh, -20.0f);
    setPlain (p, id::safe, 0.0f);
    setPlain (p, id::audition, 2.0f);
    setPlain (p, id::tuneOn, 0.0f);
    const auto s = p.parameters.snapshot();
    EXPECT_EQ (s.width, 150.0);
    EXPECT_EQ (s.trimHigh, -20.0);
    EXPECT_FALSE (s.safe);
    EXPECT_TRUE (s.autoMatch);
    EXPECT_EQ (s.audition, 2);
    // With tuning off the sixth centre is 1000.
    EXPECT_EQ (s.centres[5], 1000.0);

    setPlain (p, id::tuneOn, 1.0f);
    setPlain (p, id::tuneKey, 0.0f); // A
    EXPECT_EQ (p.parameters.bandCentres()[0], 27.5);
    // 27.5 × 512 = 14080, so the first and tenth centres lie nine octaves apart.
    EXPECT_EQ (p.parameters.bandCentres()[9], 14080.0);
}
