#pragma once

#include "ParameterDeclaration.h"

#include <array>
#include <cstdint>

namespace brakka
{
/** The drums, in the order the kit renders them and the layout lists them. */
enum class DrumId
{
    kick,
    snare,
    hiHat,
    wood
};

inline constexpr int numDrums = 4;

inline constexpr std::array<DrumId, numDrums> allDrums { DrumId::kick, DrumId::snare, DrumId::hiHat, DrumId::wood };

// Each drum's parameters, in the order of its declarations (Drums.cpp), which
// is also their order in the layout.
namespace kick
{
enum Parameter
{
    decay,
    shape,
    level,
    drive,
    noise,
    note,
    impact,
    fm,
    numParameters
};
} // namespace kick

namespace snare
{
enum Parameter
{
    decay,
    shape,
    level,
    drive,
    noise,
    reverb,
    reverbSize,
    gateThreshold,
    note,
    impact,
    fm,
    numParameters
};
} // namespace snare

namespace hiHat
{
enum Parameter
{
    decay,
    level,
    shape,
    drive,
    noise,
    delay,
    delayLevel,
    delayFeedback,
    numParameters
};
} // namespace hiHat

namespace wood
{
enum Parameter
{
    decay,
    shape,
    level,
    cutoff,
    fmRatioM1,
    fmRatioM2,
    reverb,
    reverbSize,
    note,
    numParameters
};
} // namespace wood

/** The global chain's parameters, and the plug-in's own settings after them. */
namespace global
{
enum Parameter
{
    delay,
    delayLevel,
    delayFeedback,
    cutoff,
    resonance,
    saturation,
    drumOutputs,
    numParameters
};
} // namespace global

/** One drum, described once: everything but its sound, which is its class in engine/. */
struct DrumDescription
{
    DrumId id;
    const char* name; // "Kick": the output bus's name, and the start of its parameters' names
    const char* title; // "Kick Drum": the editor's heading
    int note; // the MIDI note that plays it
    const ParameterDeclaration* parameters; // its sound's parameters, in layout order
    int numParameters;
    std::array<int, 16> editorOrder; // the editor's knobs, left to right, as indices into parameters
    int numEditorKnobs;
    std::uint32_t colour; // ARGB
};

const DrumDescription& describe (DrumId drum) noexcept;

/** The global chain's and the plug-in's own parameters, in layout order. */
const ParameterDeclaration* globalParameters() noexcept;

/** The layout, in order: each drum's parameters in drum order, then the global ones. */
inline constexpr int firstParameterOfGlobal = int (kick::numParameters) + int (snare::numParameters)
                                              + int (hiHat::numParameters) + int (wood::numParameters);
inline constexpr int numParameters = firstParameterOfGlobal + global::numParameters;

/** Where a drum's parameters begin in the layout. */
constexpr int firstParameterOf (DrumId drum) noexcept
{
    switch (drum)
    {
        case DrumId::kick:  return 0;
        case DrumId::snare: return kick::numParameters;
        case DrumId::hiHat: return int (kick::numParameters) + int (snare::numParameters);
        case DrumId::wood:  return int (kick::numParameters) + int (snare::numParameters) + int (hiHat::numParameters);
    }

    return 0;
}
} // namespace brakka
