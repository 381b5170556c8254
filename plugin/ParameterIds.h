#pragma once

// Parameter identifiers. FROZEN: hosts store these strings in projects and
// automation lanes, and saved states key their values by them. Never rename,
// never reorder the layout, never reuse an identifier for another meaning.
namespace orvane::ids
{
inline constexpr const char* width = "width";
inline constexpr const char* monoBelow = "monoBelow";
inline constexpr const char* safe = "safe";
inline constexpr const char* output = "output";
inline constexpr const char* trimLow = "trim_low";
inline constexpr const char* trimMid = "trim_mid";
inline constexpr const char* trimHigh = "trim_high";
inline constexpr const char* audition = "audition";
inline constexpr const char* autoMatch = "auto_match";
inline constexpr const char* assistIntensity = "assist_intensity";
inline constexpr const char* assistRun = "assist_run";
inline constexpr const char* tuneOn = "tuneOn";
inline constexpr const char* tuneKey = "tuneKey";
inline constexpr const char* pitch = "pitch";
} // namespace orvane::ids
