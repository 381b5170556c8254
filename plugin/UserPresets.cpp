/*
 * Keeps user presets as XML files in one folder and reads preset text from outside. Every path to
 * a file goes through sanitiseName, and list() shows only names that survive it unchanged. toText
 * writes each setting as a PARAM element with an id and a text value. parse reads them back
 * against paramTable and hands the caller its Settings only after every element has been accepted.
 * save writes through a temporary file.
 */
#include "plugin/UserPresets.h"
#include "plugin/SafeXml.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <optional>

#ifndef ORVANE_MAKER
#error "ORVANE_MAKER names the maker's folder; the build defines it"
#endif

namespace kr
{
namespace
{
// The element and attribute names toText writes and parse looks for; changing one makes saved
// presets unreadable.
const juce::Identifier rootTag { "ORVANE_PRESET" };
const juce::Identifier paramTag { "PARAM" };
const juce::Identifier versionKey { "version" };
const juce::Identifier idKey { "id" };
const juce::Identifier valueKey { "value" };

juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

// The plain value a preset file's text gives for a parameter, or nothing when the
// text is of the wrong kind. Numbers are clamped to the range.
std::optional<float> plainFromText (const ParamSpec& s, const juce::String& text)
{
    const auto t = text.trim();
    switch (s.kind)
    {
        case ParamKind::toggle:
        {
            // Matched without regard to case: "ON", "True" and "1" give 1, while "yes" or "2" are
            // refused.
            if (t.equalsIgnoreCase ("on") || t.equalsIgnoreCase ("true") || t == "1")
                return 1.0f;
            if (t.equalsIgnoreCase ("off") || t.equalsIgnoreCase ("false") || t == "0")
                return 0.0f;
            return std::nullopt;
        }
        case ParamKind::choice:
        {
            for (size_t i = 0; i < s.choices.size(); ++i)
                if (t.equalsIgnoreCase (s.choices[i]))
                    return (float) i;
            // A choice is matched by name first; failing that, by a plain index of at most three
            // digits below the count of choices. With three choices "2" gives 2, while "3" and
            // "-1" are refused, and the length limit keeps getIntValue far from overflow.
            if (t.isNotEmpty() && t.containsOnly ("0123456789") && t.length() < 4 && t.getIntValue() < (int) s.choices.size())
                return (float) t.getIntValue();
            return std::nullopt;
        }
        case ParamKind::number:
        default:
        {
            // Anything but a whole finite decimal is refused; a number outside the range is kept
            // but clamped, so 250 for a 0 to 200 parameter reads as 200.
            const auto n = orvane::wholeNumber (t);
            if (! n)
                return std::nullopt;
            // The parameter snaps to its step when the setting is applied.
            const double x = std::clamp (*n, (double) s.minimum, (double) s.maximum);
            return (float) x;
        }
    }
}

// The shortest text that reads back as the same float: 0.1, not 0.100000001.
juce::String numberText (float value)
{
    char buffer[32];
    // to_chars without a precision writes the shortest form that reads back to the same float; 32
    // bytes hold any float in that form.
    const auto end = std::to_chars (buffer, buffer + sizeof (buffer), value).ptr;
    return juce::String (buffer, (size_t) (end - buffer));
}

juce::String textOf (const ParamSpec& s, float plain)
{
    switch (s.kind)
    {
        case ParamKind::toggle: return plain >= 0.5f ? "on" : "off";
        // The plain value is truncated to an index and clamped to the choices: 1.7 gives the
        // second name, -3 the first.
        case ParamKind::choice: return s.choices[(size_t) std::clamp ((int) plain, 0, (int) s.choices.size() - 1)];
        case ParamKind::number:
        default: return numberText (plain + 0.0f); // -0 + 0 is +0: no "-0"
    }
}

bool isReservedOnWindows (const juce::String& name)
{
    // Windows reserves these device names whatever follows the first dot, with trailing blanks
    // ignored: "con.txt" and "Com1 " count, "COM10" and "CONSOLE" do not.
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return (base.startsWith ("COM") || base.startsWith ("LPT")) && base.length() == 4 && juce::CharacterFunctions::isDigit (base[3]);
}
} // namespace

juce::File UserPresets::defaultFolder()
{
    juce::File base;
#if JUCE_LINUX || JUCE_BSD
    // The framework reads only ~/.config/user-dirs.dirs; the variable comes first,
    // and a relative path in it is to be ignored.
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (xdg)))
        base = juce::File (juce::String::fromUTF8 (xdg));
    else
        base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#elif JUCE_MAC
    base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support");
#else
    base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
    return base.getChildFile (ORVANE_MAKER).getChildFile ("Orvane").getChildFile ("Presets");
}

UserPresets::UserPresets (juce::File folder)
    : where (std::move (folder))
{
}

juce::String UserPresets::sanitiseName (const juce::String& name)
{
    juce::String clean;
    // Drops control characters, DEL and the nine characters file systems reserve, one character at
    // a time.
    for (auto c : name)
        if (c >= 0x20 && c != 0x7f && ! juce::String ("/\\:*?\"<>|").containsChar (c))
            clean += juce::String::charToString (c);

    // Blanks are trimmed again once the leading dots are gone, so "  . hidden" becomes "hidden".
    clean = clean.trim().trimCharactersAtStart (".").trimStart();
    if (clean.length() > maxPresetNameLength)
        clean = clean.substring (0, maxPresetNameLength);
    // Trailing dots and blanks are trimmed after the cut, since cutting at maxPresetNameLength can
    // leave a blank or dot at the end.
    clean = clean.trimCharactersAtEnd (". ");
    return isReservedOnWindows (clean) ? juce::String() : clean;
}

juce::File UserPresets::fileFor (const juce::String& name) const
{
    const auto safe = sanitiseName (name);
    // The default File is the failure value: save and rename compare against it, and load finds
    // that it does not exist.
    if (safe.isEmpty())
        return {};
    return where.getChildFile (safe + extension);
}

juce::StringArray UserPresets::list() const
{
    juce::StringArray names;
    for (const auto& file : where.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
        if (const auto name = file.getFileNameWithoutExtension(); sanitiseName (name) == name)
            names.add (name);
    names.sortNatural();
    return names;
}

juce::String UserPresets::toText (const Settings& settings)
{
    juce::XmlElement root (rootTag);
    root.setAttribute (versionKey, formatVersion);
    for (int i = 0; i < numParams; ++i)
    {
        if (! isSetting ((Param) i))
            continue;
        const auto& s = paramTable[(size_t) i];
        auto* child = root.createNewChildElement (paramTag);
        child->setAttribute (idKey, s.id);
        const float v = settings[(size_t) i];
        // A non-finite value is written as the default, so the file never holds text that parse
        // would refuse on reading it back.
        child->setAttribute (valueKey, textOf (s, std::isfinite (v) ? v : s.defaultValue));
    }
    return root.toString();
}

juce::Result UserPresets::parse (const char* text, size_t size, Settings& settings)
{
    // The limit also means the cast to int below cannot overflow: at most 65536 bytes reach
    // parseUntrustedXml.
    if (size > (size_t) maxFileBytes)
        return juce::Result::fail ("too large for a preset (over " + juce::String (maxFileBytes / 1024) + " KiB)");

    const auto xml = orvane::parseUntrustedXml (text, (int) size);
    if (xml == nullptr)
        return juce::Result::fail ("not a readable XML document (damaged, truncated or not text)");
    if (! xml->hasTagName (rootTag.toString()))
        return juce::Result::fail ("not an Orvane preset (its root element is <" + xml->getTagName() + ">)");

    // A file without a version is read as it stands. A present version must be a number of at
    // least 1, so "2" passes while "0" and "v1" are refused.
    if (xml->hasAttribute (versionKey))
    {
        const auto version = orvane::wholeNumber (xml->getStringAttribute (versionKey));
        if (! version || *version < 1.0)
            return juce::Result::fail ("its version \"" + xml->getStringAttribute (versionKey) + "\" is not a version number");
    }

    // Parameters the file does not name keep these defaults. The caller's settings are assigned
    // only at the end, so a failure partway leaves them untouched.
    auto result = defaultSettings();
    std::array<bool, numParams> seen {};
    for (const auto* child : xml->getChildWithTagNameIterator (paramTag.toString()))
    {
        const auto id = child->getStringAttribute (idKey);
        const int row = paramIndex (id.toStdString());
        if (row < 0 || ! isSetting ((Param) row) || seen[(size_t) row])
            continue; // a newer version's parameter, the one-shot trigger, or a repeat: the first counts
        seen[(size_t) row] = true;

        const auto& s = paramTable[(size_t) row];
        // A known parameter without a value attribute fails the whole file rather than taking its
        // default.
        if (! child->hasAttribute (valueKey))
            return juce::Result::fail (id + " has no value");
        const auto plain = plainFromText (s, child->getStringAttribute (valueKey));
        if (! plain)
        {
            const auto expected = s.kind == ParamKind::toggle ? juce::String ("on or off")
                : s.kind == ParamKind::choice                 ? "one of " + juce::StringArray (s.choices.data(), (int) s.choices.size()).joinIntoString (", ")
                                                              : juce::String ("a number");
            return juce::Result::fail (id + " is " + quoted (child->getStringAttribute (valueKey)) + ", expected " + expected);
        }
        result[(size_t) row] = *plain;
    }
    settings = result;
    return juce::Result::ok();
}

juce::Result UserPresets::readFile (const juce::File& file, Settings& settings)
{
    const auto fail = [&file] (const juce::String& why)
    { return juce::Result::fail (file.getFullPathName() + ": " + why); };

    if (! file.existsAsFile())
        return fail ("no such preset file");
    if (file.getSize() > maxFileBytes)
        return fail ("too large for a preset (over " + juce::String (maxFileBytes / 1024) + " KiB)");

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return fail ("cannot be read");
    juce::MemoryBlock data;
    // Read one byte past the limit, so a file that grew since its size was taken is still refused.
    in.readIntoMemoryBlock (data, maxFileBytes + 1);
    // parse gets the count of bytes actually read, so a file read past the limit fails parse's own
    // size check.
    if (auto r = parse (static_cast<const char*> (data.getData()), data.getSize(), settings); r.failed())
        return fail (r.getErrorMessage());
    return juce::Result::ok();
}

juce::Result UserPresets::save (const juce::String& name, const Settings& settings) const
{
    const auto file = fileFor (name);
    if (file == juce::File())
        return juce::Result::fail (quoted (name) + " cannot be a preset's name");
    // The folder is made on the first save; createDirectory also succeeds when it already exists.
    if (const auto made = where.createDirectory(); made.failed())
        return juce::Result::fail ("cannot make the presets folder " + where.getFullPathName() + ": " + made.getErrorMessage());

    const auto text = toText (settings);
    // The text goes to a hidden temporary file beside the target, and the target is replaced only
    // once the whole text has been written.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    // Written as UTF-8 with no byte-order mark and with "\n" line ends.
    if (! temporary.getFile().replaceWithText (text, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + file.getFullPathName());
    return juce::Result::ok();
}

juce::Result UserPresets::load (const juce::String& name, Settings& settings) const
{
    const auto file = fileFor (name);
    // A name that sanitises to nothing gives the default File, which does not exist, so it is
    // reported as no such preset.
    if (! file.existsAsFile())
        return juce::Result::fail ("no preset named " + quoted (name));
    return readFile (file, settings);
}

juce::Result UserPresets::rename (const juce::String& from, const juce::String& to) const
{
    const auto source = fileFor (from), target = fileFor (to);
    if (! source.existsAsFile())
        return juce::Result::fail ("no preset named " + quoted (from));
    if (target == juce::File())
        return juce::Result::fail (quoted (to) + " cannot be a preset's name");
    // Both names are sanitised before this comparison, so "Warm" and "Warm " name the same file
    // and the rename does nothing.
    if (target.getFullPathName() == source.getFullPathName())
        return juce::Result::ok();
    // Where file names ignore case, a change of case alone names the same file.
    if (target.existsAsFile() && target != source)
        return juce::Result::fail ("a preset named " + quoted (sanitiseName (to)) + " exists already");
    if (! source.moveFileTo (target))
        return juce::Result::fail ("cannot rename " + source.getFullPathName());
    return juce::Result::ok();
}

juce::Result UserPresets::remove (const juce::String& name) const
{
    const auto file = fileFor (name);
    if (! file.existsAsFile())
        return juce::Result::fail ("no preset named " + quoted (name));
    if (! file.deleteFile())
        return juce::Result::fail ("cannot delete " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace kr
