#pragma once

#include "plugin/FactoryPresets.h"

#include <string>

namespace kr
{
enum class AbSlot
{
    a,
    b
};

constexpr AbSlot otherSlot (AbSlot s) { return s == AbSlot::a ? AbSlot::b : AbSlot::a; }

// The two settings of the A/B comparison, which one is live, and the factory
// program or user preset last chosen: all that loading a preset or switching A/B changes. An undo
// step can keep it from before and after such a change and restore either.
struct Comparison
{
    AbSlot active = AbSlot::a;
    Settings a = defaultSettings();
    Settings b = defaultSettings();
    int program = 0; // a row of factoryPresets
    // The user preset last loaded, by name; empty when the program names the setting.
    std::string userPreset;

    Settings& slot (AbSlot s) { return s == AbSlot::a ? a : b; }
    const Settings& slot (AbSlot s) const { return s == AbSlot::a ? a : b; }

    bool operator== (const Comparison&) const = default;
};
} // namespace kr
