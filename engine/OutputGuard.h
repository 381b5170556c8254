#pragma once

namespace kr
{

// End-of-block check for numerical blow-ups. A block holding a non-finite sample or
// one beyond +-1000 is silenced and the processor restarts from a clean state, so a
// fault costs one silent block instead of a stuck, screaming or NaN-filled output.
class OutputGuard
{
public:
    static constexpr float limit = 1000.0f;

    // True at the first sample that is NaN, infinite or of magnitude above the limit.
    static bool trips (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Created at the top of the block entry; the check runs in the destructor, so it
    // covers every exit path. Buffer needs getArrayOfReadPointers(), getNumChannels(),
    // getNumSamples() and clear(); recover() restarts the processor from a clean state
    // on the audio thread, so it must allocate nothing.
    template<class Buffer, class Recover>
    class Scope
    {
    public:
        Scope (OutputGuard& guardToUse, Buffer& bufferToCheck, Recover recoverToUse) noexcept
            : guard (guardToUse)
            , buffer (bufferToCheck)
            , recover (recoverToUse)
        {
        }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        ~Scope()
        {
            if (! OutputGuard::trips (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples()))
                return;
            ++guard.tripCount;
            buffer.clear();
            recover();
        }

    private:
        OutputGuard& guard;
        Buffer& buffer;
        Recover recover;
    };

    // Number of blocks silenced so far; only the audio thread touches it.
    unsigned long tripCount = 0;
};

} // namespace kr
