#pragma once

#include "ParameterDeclaration.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace brakka
{
/** The drums, in the order the kit renders them and their outputs are listed. */
enum class DrumId
{
    kick,
    snare,
    hiHat,
    wood,
    rim,
    clap,
    tom,
    openHat,
    crash,
    ride,
    cowbell
};

inline constexpr int numDrums = 11;

inline constexpr std::array<DrumId, numDrums> allDrums { DrumId::kick,  DrumId::snare, DrumId::hiHat,  DrumId::wood,
                                                         DrumId::rim,   DrumId::clap,  DrumId::tom,    DrumId::openHat,
                                                         DrumId::crash, DrumId::ride,  DrumId::cowbell };

/** The first four drums' parameters come before the global ones in the layout;
    the drums added later follow them, so old projects keep every index. */
inline constexpr int numDrumsBeforeGlobal = 4;

// Each drum's parameters, in the order of its declarations (Drums.cpp), which
// is also their order in the layout. A drum's parameters added since it was
// first released (its appended ones) number on after its numFirstParameters, so a
// drum reads every one of its own the same way; in the layout they come after
// every older parameter (see firstAppendedParameter), so old projects keep
// every index.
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
    transientLevel, // "Impact": the click's level
    fm,
    numFirstParameters,

    // Appended after Kit Morph.
    octave = numFirstParameters,
    sweep,
    hold,

    // Appended in the second section after Kit Morph.
    pitchDecay,

    // Appended in the third section after Kit Morph.
    curve, // the envelope, from its power curve towards a steady fall in dB
    compThreshold, // where the compressor starts
    endOfParameters
};

inline constexpr int numAppended = 0;
inline constexpr int numLater = pitchDecay - numFirstParameters;
inline constexpr int numNewer = curve - pitchDecay;
inline constexpr int numLatest = endOfParameters - curve;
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
    transientDecay, // "Impact": the click's decay time in seconds
    fm,
    numFirstParameters,

    // Appended in the second section after Kit Morph.
    octave = numFirstParameters,
    sweep,
    pitchDecay,
    snappy, // the noise click's level

    // Appended in the third section after Kit Morph.
    curve, // the envelope, from its power curve towards a steady fall in dB
    compThreshold, // where the compressor starts
    snappyTone, // a high-pass on the noise click alone
    endOfParameters
};

inline constexpr int numNewer = curve - numFirstParameters;
inline constexpr int numLatest = endOfParameters - curve;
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
    numFirstParameters,

    // Appended.
    tone = numFirstParameters,
    metal,

    // Appended after Kit Morph.
    lowPass,
    thump,

    // Appended in the second section after Kit Morph.
    hold,
    endOfParameters
};

inline constexpr int numAppended = lowPass - numFirstParameters;
inline constexpr int numLater = hold - lowPass;
inline constexpr int numNewer = endOfParameters - hold;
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
    numFirstParameters
};
} // namespace wood

// The drums added after the first four. Each has a level, and a state or kit
// from before them, which holds none of a drum's parameters, plays it silent.
namespace rim
{
enum Parameter
{
    level,
    tune,
    decay,
    tone,
    numFirstParameters,

    // Appended.
    octave = numFirstParameters,

    // Appended after Kit Morph.
    click, // the noise click's level, against the tone's
    clickLength,

    // Appended in the second section after Kit Morph.
    high, // the upper sine's level
    endOfParameters
};

inline constexpr int numAppended = click - numFirstParameters;
inline constexpr int numLater = high - click;
inline constexpr int numNewer = endOfParameters - high;
} // namespace rim

namespace clap
{
enum Parameter
{
    level,
    tone,
    decay,
    spread,
    numFirstParameters,

    // Appended in the third section after Kit Morph.
    q = numFirstParameters, // the band-pass's resonance, at the level its default has
    endOfParameters
};

inline constexpr int numLatest = endOfParameters - numFirstParameters;
} // namespace clap

namespace tom
{
enum Parameter
{
    level,
    tune,
    decay,
    bend,
    noise,
    numFirstParameters,

    // Appended.
    tone = numFirstParameters,
    octave,

    // Appended after Kit Morph.
    hold,
    overtone, // a second sine's pitch, as a ratio to the body's
    overtoneLevel,

    // Appended in the second section after Kit Morph.
    body, // the sines' level against the noise's
    noiseDecay,
    endOfParameters
};

inline constexpr int numAppended = hold - numFirstParameters;
inline constexpr int numLater = body - hold;
inline constexpr int numNewer = endOfParameters - body;
} // namespace tom

namespace openHat
{
enum Parameter
{
    level,
    decay,
    tone,
    metal,
    numFirstParameters,

    // Appended after Kit Morph.
    hold = numFirstParameters,

    // Appended in the second section after Kit Morph.
    low, // the unfiltered source's level under the high-pass

    // Appended in the third section after Kit Morph.
    lowPass, // a 12 dB low-pass over the high-pass, off at the top of its range
    strike, // a short strike's level over the start of the hit
    endOfParameters
};

inline constexpr int numAppended = 0;
inline constexpr int numLater = low - numFirstParameters;
inline constexpr int numNewer = lowPass - low;
inline constexpr int numLatest = endOfParameters - lowPass;
} // namespace openHat

/** The crash, ride and cowbell share their parameters' shape. */
namespace metal
{
enum Parameter
{
    level,
    tune,
    decay,
    tone,
    numFirstParameters,

    // Appended after Kit Morph, for the crash and the ride (not the cowbell).
    attack = numFirstParameters,
    hold,

    // Appended in the second section after Kit Morph, for the crash and the ride.
    low, // the unfiltered source's level under the filters
    endOfParameters
};

inline constexpr int numCymbalLater = low - numFirstParameters;
inline constexpr int numCymbalNewer = endOfParameters - low;
} // namespace metal

namespace crash = metal;
namespace ride = metal;

/** The cowbell's first parameters are the metal ones; its own follow. */
namespace cowbell
{
enum Parameter
{
    level = metal::level,
    tune = metal::tune,
    decay = metal::decay,
    tone = metal::tone,
    numFirstParameters = metal::numFirstParameters,

    // Appended in the third section after Kit Morph.
    strike = numFirstParameters, // the strike's length, before the ring
    q, // the band-pass's resonance, at the level its default has
    endOfParameters
};

inline constexpr int numLatest = endOfParameters - numFirstParameters;
} // namespace cowbell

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
    numGlobalParameters
};
} // namespace global

/** How each drum is played, the same for every drum: appended after every
    drum's sound parameters, a drum after another, so earlier indices stay. */
namespace play
{
enum Parameter
{
    triggerNote,
    chokeGroup,
    velocity,
    velocityToTone,
    variation,
    numPlayParameters
};

inline constexpr int numChokeGroups = 4;
} // namespace play

/** The plug-in's own settings after the drums' playing ones. */
namespace settings
{
enum Parameter
{
    midiChannel, // 0: omni, else 1 to 16
    numSettingsParameters
};
} // namespace settings

/** One drum, described once: everything but its sound, which is its class in engine/. */
struct DrumDescription
{
    DrumId id;
    const char* name; // "Kick": the output bus's name, and the start of its parameters' names
    const char* title; // "Kick Drum": the editor's heading
    int note; // the note its trigger plays
    std::array<int, 5> notes; // every note that plays it
    int numNotes;
    int levelParameter; // its Level, as an index into parameters
    bool silentWhenAbsent; // a state or kit naming none of its parameters plays it silent
    const ParameterDeclaration* parameters; // its sound's first parameters, in layout order
    int numFirstParameters;
    std::array<int, 20> editorOrder; // the editor's knobs, left to right, by soundParameter index
    int numEditorKnobs;
    std::uint32_t colour; // ARGB
    int chokeGroup; // its choke group by default (0: none)
    bool velocityScalesLevel; // by default; a drum that never followed velocity keeps its level
    const ParameterDeclaration* appended; // its sound's parameters added later, in layout order
    int numAppended; // those before Kit Morph and those after it
};

/** A drum's sound parameter by its own index: its first ones, then its appended ones. */
inline const ParameterDeclaration& soundParameter (const DrumDescription& d, int parameter) noexcept
{
    return parameter < d.numFirstParameters ? d.parameters[parameter] : d.appended[parameter - d.numFirstParameters];
}

inline int numSoundParameters (const DrumDescription& d) noexcept { return d.numFirstParameters + d.numAppended; }

const DrumDescription& describe (DrumId drum) noexcept;

/** The global chain's and the plug-in's own parameters, in layout order. */
const ParameterDeclaration* globalParameters() noexcept;

/** A drum's playing parameters (trigger note, choke group, velocity, velocity
    to tone, variation), in layout order, named after the drum. */
const ParameterDeclaration* playParameters (DrumId drum);

/** The plug-in's settings that come after the drums' playing ones (the MIDI channel). */
const ParameterDeclaration* settingsParameters() noexcept;

/** Kit Morph's parameters, after the drums' first appended ones. */
const ParameterDeclaration* morphParameters() noexcept;

/** How many parameters each drum has, in drum order. */
inline constexpr std::array<int, numDrums> parameterCounts {
    kick::numFirstParameters,  snare::numFirstParameters, hiHat::numFirstParameters, wood::numFirstParameters,
    rim::numFirstParameters,   clap::numFirstParameters,  tom::numFirstParameters,   openHat::numFirstParameters,
    metal::numFirstParameters, metal::numFirstParameters, metal::numFirstParameters
};

/** The layout, in order: the first four drums' parameters, the global ones,
    then the later drums' parameters. */
inline constexpr int firstParameterOfGlobal = []
{
    int n = 0;
    for (int d = 0; d < numDrumsBeforeGlobal; ++d)
        n += parameterCounts[(std::size_t) d];
    return n;
}();

/** Where the drums' playing parameters begin: after every sound parameter. */
inline constexpr int firstPlayParameter = []
{
    int n = global::numGlobalParameters;
    for (auto count : parameterCounts)
        n += count;
    return n;
}();

constexpr int firstPlayParameterOf (DrumId drum) noexcept
{
    return firstPlayParameter + (int) drum * play::numPlayParameters;
}

inline constexpr int firstSettingsParameter = firstPlayParameter + numDrums * play::numPlayParameters;

/** How many sound parameters each drum has had appended, in drum order. */
inline constexpr std::array<int, numDrums> appendedCounts {
    0, 0, hiHat::numAppended, 0, rim::numAppended, 0, tom::numAppended, 0, 0, 0, 0
};

/** Where a drum's block begins in a section that lays the drums' blocks out one after another. */
constexpr int firstInSection (int sectionStart, const std::array<int, numDrums>& counts, DrumId drum) noexcept
{
    int first = sectionStart;
    for (int d = 0; d < (int) drum; ++d)
        first += counts[(std::size_t) d];
    return first;
}

/** The drums' appended sound parameters, a drum after another, come after the settings. */
inline constexpr int firstAppendedParameter = firstSettingsParameter + settings::numSettingsParameters;

constexpr int firstAppendedParameterOf (DrumId drum) noexcept
{
    return firstInSection (firstAppendedParameter, appendedCounts, drum);
}

/** Where whatever is added to the layout next begins. */
inline constexpr int endOfAppendedParameters =
    firstAppendedParameterOf (DrumId::cowbell) + appendedCounts[(std::size_t) DrumId::cowbell];

/** Every parameter before the kit morph's section. */
inline constexpr int numParametersBeforeMorph = endOfAppendedParameters;

/** Kit Morph, a section of its own after the drums' first appended
    parameters; those appended since come after it, so it keeps its index. */
namespace morph
{
enum Parameter
{
    amount, // 0: kit A, as the parameters hold it; 1: kit B
    numMorphParameters
};
} // namespace morph

inline constexpr int firstMorphParameter = numParametersBeforeMorph;

/** How many sound parameters each drum has had appended since Kit Morph, in
    drum order: they come after it, a drum after another, and number on after
    the drum's earlier appended ones. */
inline constexpr std::array<int, numDrums> laterCounts { kick::numLater,
                                                         0,
                                                         hiHat::numLater,
                                                         0,
                                                         rim::numLater,
                                                         0,
                                                         tom::numLater,
                                                         openHat::numLater,
                                                         metal::numCymbalLater,
                                                         metal::numCymbalLater,
                                                         0 };

inline constexpr int firstLaterParameter = firstMorphParameter + morph::numMorphParameters;

constexpr int firstLaterParameterOf (DrumId drum) noexcept
{
    return firstInSection (firstLaterParameter, laterCounts, drum);
}

/** How many sound parameters each drum has had appended since those, in a
    second section after the first, laid out the same way. */
inline constexpr std::array<int, numDrums> newerCounts {
    kick::numNewer,    snare::numNewer,       hiHat::numNewer,       0, rim::numNewer, 0, tom::numNewer,
    openHat::numNewer, metal::numCymbalNewer, metal::numCymbalNewer, 0
};

inline constexpr int firstNewerParameter =
    firstLaterParameterOf (DrumId::cowbell) + laterCounts[(std::size_t) DrumId::cowbell];

constexpr int firstNewerParameterOf (DrumId drum) noexcept
{
    return firstInSection (firstNewerParameter, newerCounts, drum);
}

/** And those appended since, in a third section after the second. */
inline constexpr std::array<int, numDrums> latestCounts {
    kick::numLatest, snare::numLatest, 0, 0, 0, clap::numLatest, 0, openHat::numLatest, 0, 0, cowbell::numLatest
};

inline constexpr int firstLatestParameter =
    firstNewerParameterOf (DrumId::cowbell) + newerCounts[(std::size_t) DrumId::cowbell];

constexpr int firstLatestParameterOf (DrumId drum) noexcept
{
    return firstInSection (firstLatestParameter, latestCounts, drum);
}

inline constexpr int numLayoutParameters =
    firstLatestParameterOf (DrumId::cowbell) + latestCounts[(std::size_t) DrumId::cowbell];

/** Where a drum's parameters begin in the layout. */
constexpr int firstParameterOf (DrumId drum) noexcept
{
    int first = 0;

    for (int d = 0; d < (int) drum; ++d)
    {
        first += parameterCounts[(std::size_t) d];

        if (d == numDrumsBeforeGlobal - 1)
            first += global::numGlobalParameters;
    }

    return first;
}

/** The layout index of a drum's sound parameter, by the drum's own index (its
    first ones, then its appended ones, then those appended after Kit Morph,
    section by section). */
constexpr int layoutIndexOf (DrumId drum, int parameter) noexcept
{
    const auto first = parameterCounts[(std::size_t) drum];
    const auto appended = first + appendedCounts[(std::size_t) drum];
    const auto later = appended + laterCounts[(std::size_t) drum];
    const auto newer = later + newerCounts[(std::size_t) drum];
    return parameter < first      ? firstParameterOf (drum) + parameter
           : parameter < appended ? firstAppendedParameterOf (drum) + parameter - first
           : parameter < later    ? firstLaterParameterOf (drum) + parameter - appended
           : parameter < newer    ? firstNewerParameterOf (drum) + parameter - later
                                  : firstLatestParameterOf (drum) + parameter - newer;
}

/** True when the drum plays on this note with its notes where they are by default. */
inline bool playsOn (const DrumDescription& d, int note) noexcept
{
    for (int i = 0; i < d.numNotes; ++i)
        if (d.notes[(std::size_t) i] == note)
            return true;

    return false;
}

} // namespace brakka
