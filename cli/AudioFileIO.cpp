/*
 * Reads audio files through JUCE's format readers and writes WAV or FLAC files. Each input stream
 * is wrapped so that data ending before the header's declared length is caught instead of read as
 * silence. InputFile opens the file and validates its header, and its read() fails on a read error
 * or on any recorded short read. OutputFile writes into a hidden temporary file next to the
 * target; commit() finishes the header, reads the file back to check its length and channel count,
 * and only then moves it over the target. An OutputFile destroyed without commit leaves the target
 * untouched. The remaining helpers write arbitrary bytes the same way, list the readable
 * extensions and detect when two paths name one file.
 */
#include "cli/AudioFileIO.h"
#include "cli/CliError.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace orvane::cli
{
// Passes reads through and remembers when one came back short. The uncompressed
// readers quietly fill a short read with zeros, so a cut-off file would otherwise
// be processed as if it ended in silence.
class TrackingInputStream final : public juce::InputStream
{
public:
    explicit TrackingInputStream (std::unique_ptr<juce::FileInputStream> source)
        : in (std::move (source))
    {
    }

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    // Only the FLAC mode watches this, since that decoder signals running past the data by asking
    // for more after the last byte.
    bool isExhausted() override
    {
        const bool exhausted = in->isExhausted();
        if (watching == Watch::readAtEnd && exhausted)
            shortRead = true;
        return exhausted;
    }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition (juce::int64 pos) override { return in->setPosition (pos); }

    int read (void* dest, int numBytes) override
    {
        const int got = in->read (dest, numBytes);
        if (watching == Watch::anyShortRead && got < numBytes)
            shortRead = true;
        return got;
    }

    // Chosen per format once the reader exists, so the header probes made by each registered
    // format while it searches for one never set the flag.
    enum class Watch
    {
        nothing,
        anyShortRead,
        readAtEnd
    };
    Watch watching = Watch::nothing;
    // Never cleared, so once set, every later read through the owning InputFile fails.
    bool shortRead = false;

private:
    std::unique_ptr<juce::FileInputStream> in;
};

namespace
{
// WAV is registered as the default format; FLAC and Ogg Vorbis are available only when JUCE is
// built with them.
void registerFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
#if JUCE_USE_FLAC
    manager.registerFormat (new juce::FlacAudioFormat(), false);
#endif
#if JUCE_USE_OGGVORBIS
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
#endif
}

juce::String displayName (const juce::File& file) { return file.getFullPathName(); }
} // namespace

InputFile::InputFile (const juce::File& f)
    : file (f)
{
    if (! file.existsAsFile())
        failIo (displayName (file) + ": no such file");

    auto fileStream = std::make_unique<juce::FileInputStream> (file);
    if (fileStream->failedToOpen())
        failIo (displayName (file) + ": cannot open: " + fileStream->getStatus().getErrorMessage());

    auto tracking = std::make_unique<TrackingInputStream> (std::move (fileStream));
    // Kept so the watch mode and flag can be reached after the reader takes ownership of the
    // stream; it stays valid as long as the reader lives.
    auto* raw = tracking.get();

    juce::AudioFormatManager manager;
    registerFormats (manager);
    reader.reset (manager.createReaderFor (std::move (tracking)));
    if (reader == nullptr)
        failIo (displayName (file) + ": not a readable audio file (WAV, AIFF, FLAC or Ogg Vorbis)");

    stream = raw;
    // Written as "not above zero" so that a NaN sample rate is rejected too.
    if (! (reader->sampleRate > 0.0) || reader->numChannels == 0 || reader->lengthInSamples < 0)
        failIo (displayName (file) + ": the file's header is damaged");

    // The uncompressed readers read exactly the declared data, so any short
    // read means the data ends early. The FLAC decoder reads ahead in chunks and
    // meets the end of a whole file with a short read too, but asks whether the
    // stream is exhausted only when it needs more after the last byte: when the
    // samples its header declares run out, which its reader then fills with
    // zeros. (An Ogg Vorbis file takes its length from its last page, so a cut
    // one simply reads as shorter.)
    const auto name = reader->getFormatName();
    // Matched by the reader's format name; Ogg Vorbis and any other format keep watching nothing.
    if (name.startsWithIgnoreCase ("WAV") || name.startsWithIgnoreCase ("AIFF"))
        stream->watching = TrackingInputStream::Watch::anyShortRead;
    else if (name.startsWithIgnoreCase ("FLAC"))
        stream->watching = TrackingInputStream::Watch::readAtEnd;
}

InputFile::~InputFile() = default;

// Reads only as many channels as both the buffer and the file have; extra buffer channels are left
// as they were.
void InputFile::read (juce::AudioBuffer<float>& buffer, juce::int64 position, int numSamples)
{
    const int channels = juce::jmin (buffer.getNumChannels(), numChannels());
    if (! reader->read (buffer.getArrayOfWritePointers(), channels, position, numSamples))
        failIo (displayName (file) + ": read error at sample " + juce::String (position));
    // Tested after the read, so the block that the reader filled with zeros is itself rejected,
    // with the header's declared length in the message.
    if (stream->shortRead)
        failIo (displayName (file) + ": the file is truncated: its header declares "
            + juce::String (lengthInSamples()) + " samples but the data ends early");
}

//==============================================================================
namespace
{
enum class OutputKind
{
    wav,
    flac,
    unsupported
};

// Compares lower-cased extensions, so "Take.WAVE" counts as WAV.
OutputKind kindOf (const juce::File& target)
{
    const auto ext = target.getFileExtension().toLowerCase();
    if (ext == ".wav" || ext == ".wave")
        return OutputKind::wav;
    if (ext == ".flac")
        return OutputKind::flac;
    return OutputKind::unsupported;
}
} // namespace

// Uses failUsage rather than failIo because a wrong name or bit depth is a command-line mistake,
// and it creates no file.
void OutputFile::checkTarget (const juce::File& target, int bits)
{
    const auto kind = kindOf (target);
    if (kind == OutputKind::unsupported)
        failUsage (target.getFileName() + ": the output must be a .wav or .flac file");
    if (kind == OutputKind::flac && bits != 24)
        failUsage ("FLAC output is 24-bit only; use a .wav name for --bits 32");
    if (target.isDirectory())
        failUsage (displayName (target) + " is a folder");
}

// With 24 bits the output is integer and cannot hold samples beyond full scale, so only such
// outputs count clipped samples; 32-bit float keeps them.
OutputFile::OutputFile (const juce::File& t, double sampleRate, int channels, int bits, const juce::StringPairArray& wavMetadata)
    : target (t)
    , temporary (t, juce::TemporaryFile::useHiddenFile)
    , numChannels (channels)
    , clips (bits != 32)
{
    checkTarget (target, bits);
    if (! target.getParentDirectory().isDirectory())
        failIo (displayName (target.getParentDirectory()) + ": no such folder");

    // checkTarget has already refused other kinds, so anything that is not WAV here is FLAC.
    if (kindOf (target) == OutputKind::wav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::FlacAudioFormat>();

    auto out = temporary.getFile().createOutputStream();
    if (out == nullptr || out->failedToOpen())
        failIo (displayName (target) + ": cannot write in " + displayName (target.getParentDirectory()));

    // The FLAC writer's default compression; the WAV writer ignores it.
    const int quality = kindOf (target) == OutputKind::flac ? 5 : 0;
    const auto metadata = kindOf (target) == OutputKind::wav ? wavMetadata : juce::StringPairArray();
    writer.reset (format->createWriterFor (out.get(), sampleRate, (unsigned int) channels, bits, metadata, quality));
    if (writer == nullptr)
        failIo (displayName (target) + ": cannot write " + juce::String (channels) + " channels at "
            + juce::String (sampleRate) + " Hz as " + format->getFormatName());
    out.release(); // the writer owns it now
}

OutputFile::~OutputFile() = default; // an uncommitted temporary file is deleted

// Counts single samples, not frames, above 1.0 in magnitude on every channel: a stereo block with
// one sample at 1.2 on each side adds 2. written counts frames so commit can compare it with the
// length read back.
void OutputFile::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (clips)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                clipped += std::abs (data[i]) > 1.0f ? 1 : 0;
        }
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        failIo (displayName (target) + ": write error (disk full?)");
    written += numSamples;
}

// Each failure here throws before the move, so the destructor discards the temporary file and the
// target keeps its old contents.
void OutputFile::commit()
{
    writer.reset(); // writes the final header

    // A disk that filled up while the header was finished shows here.
    {
        juce::AudioFormatManager manager;
        registerFormats (manager);
        std::unique_ptr<juce::AudioFormatReader> check (manager.createReaderFor (temporary.getFile()));
        if (check == nullptr || check->lengthInSamples != written || (int) check->numChannels != numChannels)
            failIo (displayName (target) + ": the written file did not read back whole (disk full?)");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        failIo (displayName (target) + ": cannot move the finished file into place");
}

// Uses the same temporary-then-move pattern for arbitrary bytes, and compares the size on disk
// with the requested size before replacing the target.
void writeFileAtomically (const juce::File& target, const void* data, size_t size)
{
    if (target.isDirectory())
        failIo (displayName (target) + " is a folder");
    if (! target.getParentDirectory().isDirectory())
        failIo (displayName (target.getParentDirectory()) + ": no such folder");

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (! temporary.getFile().appendData (data, size) || temporary.getFile().getSize() != (juce::int64) size)
        failIo (displayName (target) + ": cannot write");
    if (! temporary.overwriteTargetFileWithTemporary())
        failIo (displayName (target) + ": cannot move the finished file into place");
}

// Lists the extensions of every registered format, with duplicates removed regardless of case.
juce::StringArray readableExtensions()
{
    juce::AudioFormatManager manager;
    registerFormats (manager);
    juce::StringArray extensions;
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
        extensions.addArray (manager.getKnownFormat (i)->getFileExtensions());
    extensions.removeDuplicates (true);
    return extensions;
}

// Paths that are equal, or links that resolve to the same target, match everywhere. Elsewhere than
// Windows, two paths also match when they share a device and inode, which catches hard links. If
// either stat call fails, the paths count as different.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b || a.getLinkedTarget() == b.getLinkedTarget())
        return true;
#if ! JUCE_WINDOWS
    struct stat sa
    {
    }, sb {};
    if (stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
    return false;
}
} // namespace orvane::cli
