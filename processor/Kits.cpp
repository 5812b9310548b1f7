/*
 * Holds the factory kits as rows of plain numbers and links kits to the plug-in's parameters. Each
 * row is copied field by field into a map from parameter ID to value, and the finished kits are
 * kept in one list that is built on first use. One test decides which parameters belong to kits,
 * and both resolving and capturing obey it. Neither changes a parameter: they return values in the
 * parameters' own units and leave applying them to the caller.
 */
#include "Kits.h"

#include "../effects/GlobalEffects.h"
#include "../voices/HiHat.h"
#include "../voices/Kick.h"
#include "../voices/Snare.h"
#include "../voices/Wood.h"
#include "KitFile.h"

namespace brakka
{
namespace
{
// One row per kit, every value in its parameter's own units. Aggregate rows
// make the compiler refuse a kit that leaves a value out.
struct KickRow
{
    // Rows are filled by position, and the members are all floats, so two swapped values still
    // compile. Reordering members here means reordering that block in each row of the table.
    float decay, shape, level, drive, noise, note, impact, fm;
};

struct SnareRow
{
    // The gate threshold is the one column that holds negative numbers, from -50 to -12 in the
    // table, which helps in finding one's place in a row.
    float decay, shape, level, drive, noise, reverb, reverbSize, gateThreshold, note, impact, fm;
};

struct HiHatRow
{
    // Level comes before shape here, while the kick, snare and wood rows put shape first. In the
    // Default kit, 0.15, 0.6, 2 therefore means decay 0.15, level 0.6 and shape 2.
    float decay, level, shape, drive, noise, delay, delayLevel, delayFeedback;
};

struct WoodRow
{
    // There is no drive or noise column, so the fourth number is already the cutoff, such as 7500
    // in the Default kit.
    float decay, shape, level, cutoff, fmRatioM1, fmRatioM2, reverb, reverbSize, note;
};

struct GlobalRow
{
    // The third number is the one the column list calls stages. It is a whole number in each row,
    // and 1 where the delay is unused.
    float delay, delayLevel, delayFeedback, cutoff, resonance, saturation;
};

struct FactoryRow
{
    const char* name;
    const char* description;
    // The five blocks in a table row are matched to these members by order alone. Kick and hi-hat
    // both hold eight floats, so exchanging their blocks would compile and put each value under
    // the wrong parameter.
    KickRow kick;
    SnareRow snare;
    HiHatRow hiHat;
    WoodRow wood;
    GlobalRow global;
};

// clang-format off
// Columns follow the row structs above:
//   kick:   decay shape level drive noise note impact fm
//   snare:  decay shape level drive noise reverb size gate note impact fm
//   hi-hat: decay level shape drive noise delay delayLevel stages
//   wood:   decay shape level cutoff ratioM1 ratioM2 reverb size note
//   global: delay delayLevel stages cutoff resonance saturation
const FactoryRow factoryRows[] = {
    { "Default", "The instrument as it starts: a round kick, a short ringing snare, clean hats and a bright knock.",
      { 0.25f, 1.0f, 0.5f, 1.0f, 0.01f, 33.0f, 0.05f, 0.5f },
      { 0.25f, 1.0f, 0.3f, 2.0f, 0.01f, 0.3f, 0.3f, -40.0f, 45.0f, 0.05f, 0.5f },
      { 0.15f, 0.6f, 2.0f, 1.0f, 0.8f, 0.0f, 0.0f, 1.0f },
      { 0.25f, 1.0f, 0.3f, 7500.0f, 5.0f, 0.5f, 0.3f, 0.3f, 60.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.0f, 0.0f } },

    { "Tight Dry", "Short, punchy and dry: a clipped kick, a gated snare without room, closed hats.",
      { 0.16f, 3.0f, 0.6f, 2.0f, 0.005f, 34.0f, 0.15f, 0.4f },
      { 0.12f, 2.5f, 0.35f, 3.0f, 0.02f, 0.0f, 0.2f, -18.0f, 46.0f, 0.03f, 0.35f },
      { 0.05f, 0.55f, 3.0f, 2.0f, 0.8f, 0.0f, 0.0f, 1.0f },
      { 0.06f, 2.0f, 0.3f, 6000.0f, 4.0f, 1.0f, 0.0f, 0.1f, 64.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.0f, 0.0f } },

    { "Deep Long", "Long low booms, a snare in a big hall, open hats and a ringing block.",
      { 0.95f, 1.4f, 0.6f, 1.0f, 0.003f, 26.0f, 0.03f, 0.2f },
      { 0.45f, 1.3f, 0.3f, 2.0f, 0.03f, 0.5f, 0.9f, -50.0f, 41.0f, 0.08f, 0.3f },
      { 0.6f, 0.45f, 1.5f, 1.0f, 0.7f, 0.0f, 0.0f, 1.0f },
      { 0.45f, 1.2f, 0.3f, 3000.0f, 3.0f, 0.5f, 0.5f, 0.9f, 62.0f },
      { 0.0f, 0.0f, 1.0f, 14000.0f, 0.0f, 0.0f } },

    { "Bright Electro", "Snappy machine kit: a clicky kick with FM bite, a high tight snare, sizzling hats.",
      { 0.3f, 2.5f, 0.4f, 2.0f, 0.02f, 33.0f, 0.35f, 0.85f },
      { 0.15f, 2.0f, 0.28f, 5.0f, 0.2f, 0.2f, 0.4f, -30.0f, 48.0f, 0.02f, 0.8f },
      { 0.08f, 0.4f, 2.5f, 4.0f, 1.0f, 0.0f, 0.0f, 1.0f },
      { 0.08f, 1.5f, 0.2f, 7500.0f, 11.0f, 3.0f, 0.1f, 0.3f, 72.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.1f, 0.0f } },

    { "Lo-Fi Crush", "Driven drums through a dark, resonant filter and heavy saturation.",
      { 0.35f, 1.8f, 0.5f, 6.0f, 0.05f, 32.0f, 0.1f, 0.5f },
      { 0.2f, 1.5f, 0.35f, 7.0f, 0.15f, 0.15f, 0.3f, -35.0f, 44.0f, 0.04f, 0.6f },
      { 0.1f, 0.45f, 2.5f, 6.0f, 0.8f, 0.0f, 0.0f, 1.0f },
      { 0.15f, 1.5f, 0.3f, 1800.0f, 5.0f, 1.5f, 0.1f, 0.3f, 61.0f },
      { 0.0f, 0.0f, 1.0f, 3500.0f, 0.35f, 0.85f } },

    { "Dub Echo", "A deep kick and a roomy snare sent into long echoes, just off the beat, that fall away.",
      { 0.6f, 1.5f, 0.22f, 1.0f, 0.005f, 28.0f, 0.04f, 0.3f },
      { 0.3f, 1.5f, 0.18f, 2.0f, 0.05f, 0.55f, 0.85f, -45.0f, 43.0f, 0.06f, 0.4f },
      { 0.07f, 0.3f, 2.5f, 1.0f, 0.8f, 0.25f, 0.3f, 3.0f },
      { 0.2f, 1.0f, 0.2f, 4000.0f, 2.0f, 0.5f, 0.4f, 0.7f, 65.0f },
      { 0.38f, 0.2f, 4.0f, 6000.0f, 0.2f, 0.15f } },

    { "Minimal Tick", "Tiny clicks and blips for sparse, quiet patterns.",
      { 0.07f, 4.0f, 0.4f, 1.0f, 0.0f, 36.0f, 0.6f, 0.1f },
      { 0.03f, 3.0f, 0.25f, 1.0f, 0.0f, 0.05f, 0.2f, -40.0f, 48.0f, 0.004f, 0.2f },
      { 0.02f, 0.5f, 5.0f, 1.0f, 0.6f, 0.0f, 0.0f, 1.0f },
      { 0.03f, 2.0f, 0.35f, 7500.0f, 16.0f, 0.5f, 0.0f, 0.1f, 72.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.0f, 0.0f } },

    { "Industrial Drive", "Everything pushed into the red: noisy FM kick, distorted snare, grinding hats.",
      { 0.5f, 1.6f, 0.55f, 10.0f, 0.2f, 24.0f, 0.5f, 1.0f },
      { 0.3f, 1.4f, 0.35f, 10.0f, 0.25f, 0.35f, 0.5f, -12.0f, 38.0f, 0.1f, 1.0f },
      { 0.25f, 0.5f, 1.2f, 10.0f, 1.0f, 0.0f, 0.0f, 1.0f },
      { 0.2f, 1.0f, 0.25f, 4000.0f, 13.5f, 7.0f, 0.2f, 0.4f, 60.0f },
      { 0.13f, 0.12f, 2.0f, 9000.0f, 0.5f, 1.0f } },

    { "Sub Boom", "A long pure sub kick with almost no click, a soft snare and quiet hats.",
      { 1.0f, 1.2f, 0.7f, 1.0f, 0.0f, 24.0f, 0.01f, 0.05f },
      { 0.2f, 1.5f, 0.25f, 1.0f, 0.01f, 0.25f, 0.5f, -40.0f, 43.0f, 0.03f, 0.3f },
      { 0.06f, 0.35f, 3.0f, 1.0f, 0.6f, 0.0f, 0.0f, 1.0f },
      { 0.12f, 1.5f, 0.2f, 2500.0f, 1.5f, 0.5f, 0.2f, 0.3f, 65.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.0f, 0.0f } },

    { "Room Kit", "Close to a played kit: a woody kick, a snare with some room, natural hats.",
      { 0.35f, 2.0f, 0.55f, 1.0f, 0.02f, 31.0f, 0.08f, 0.35f },
      { 0.22f, 1.6f, 0.3f, 3.0f, 0.08f, 0.45f, 0.55f, -45.0f, 44.0f, 0.05f, 0.45f },
      { 0.12f, 0.5f, 2.0f, 1.0f, 0.7f, 0.0f, 0.0f, 1.0f },
      { 0.15f, 1.5f, 0.3f, 5000.0f, 3.5f, 1.0f, 0.35f, 0.5f, 62.0f },
      { 0.0f, 0.0f, 1.0f, 16000.0f, 0.0f, 0.0f } },

    { "Dusty Tape", "Warm and rounded: rolled-off highs and gentle saturation, like an old tape.",
      { 0.4f, 1.5f, 0.32f, 3.0f, 0.02f, 31.0f, 0.06f, 0.4f },
      { 0.2f, 1.5f, 0.22f, 3.0f, 0.05f, 0.25f, 0.4f, -40.0f, 42.0f, 0.05f, 0.5f },
      { 0.1f, 0.3f, 3.0f, 2.0f, 0.7f, 0.0f, 0.0f, 1.0f },
      { 0.15f, 1.5f, 0.25f, 3500.0f, 4.0f, 1.0f, 0.2f, 0.4f, 63.0f },
      { 0.0f, 0.0f, 1.0f, 6000.0f, 0.05f, 0.4f } },

    { "Metal Clang", "Ringing FM metal: clangy kick and snare, comb-filtered hats, a bell-like block.",
      { 0.3f, 1.5f, 0.4f, 2.0f, 0.05f, 35.0f, 0.2f, 1.0f },
      { 0.3f, 1.5f, 0.25f, 4.0f, 0.05f, 0.2f, 0.6f, -40.0f, 47.0f, 0.03f, 1.0f },
      { 0.15f, 0.3f, 2.0f, 5.0f, 0.9f, 0.01f, 0.45f, 6.0f },
      { 0.35f, 1.2f, 0.25f, 7500.0f, 7.5f, 3.5f, 0.2f, 0.5f, 69.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.0f, 0.0f } },

    { "Rattle Hats", "A long sliding low kick under hats that roll into fast repeats.",
      { 0.8f, 1.3f, 0.6f, 1.0f, 0.01f, 25.0f, 0.05f, 0.2f },
      { 0.18f, 2.0f, 0.35f, 3.0f, 0.08f, 0.3f, 0.7f, -35.0f, 46.0f, 0.02f, 0.6f },
      { 0.04f, 0.5f, 4.0f, 2.0f, 0.9f, 0.06f, 0.45f, 4.0f },
      { 0.1f, 1.5f, 0.25f, 7500.0f, 9.0f, 0.5f, 0.2f, 0.4f, 70.0f },
      { 0.0f, 0.0f, 1.0f, 20000.0f, 0.0f, 0.0f } },

    { "Next Room", "The party through the wall: only the low end and a boomy thud get through.",
      { 0.45f, 1.5f, 0.8f, 2.0f, 0.01f, 30.0f, 0.05f, 0.3f },
      { 0.25f, 1.2f, 0.45f, 2.0f, 0.03f, 0.4f, 0.7f, -40.0f, 40.0f, 0.05f, 0.4f },
      { 0.15f, 0.6f, 2.0f, 1.0f, 0.8f, 0.0f, 0.0f, 1.0f },
      { 0.25f, 1.0f, 0.3f, 7500.0f, 5.0f, 0.5f, 0.3f, 0.3f, 60.0f },
      { 0.0f, 0.0f, 1.0f, 400.0f, 0.25f, 0.1f } },

    { "Cavern", "Drums lost in a huge space: washed reverbs and long, slow echoes.",
      { 0.5f, 1.5f, 0.25f, 1.0f, 0.01f, 29.0f, 0.05f, 0.3f },
      { 0.4f, 1.2f, 0.17f, 2.0f, 0.05f, 0.8f, 1.0f, -50.0f, 42.0f, 0.08f, 0.4f },
      { 0.2f, 0.3f, 2.0f, 2.0f, 0.9f, 0.75f, 0.3f, 2.0f },
      { 0.3f, 1.2f, 0.2f, 3000.0f, 2.5f, 1.0f, 0.8f, 1.0f, 60.0f },
      { 0.5f, 0.15f, 3.0f, 20000.0f, 0.0f, 0.0f } },

    { "Acid Squelch", "A resonant low-pass close to the kick's pitch, gently saturated.",
      { 0.3f, 1.8f, 0.25f, 2.0f, 0.02f, 33.0f, 0.1f, 0.6f },
      { 0.18f, 1.6f, 0.2f, 4.0f, 0.05f, 0.15f, 0.3f, -35.0f, 45.0f, 0.03f, 0.6f },
      { 0.08f, 0.35f, 2.5f, 3.0f, 0.8f, 0.0f, 0.0f, 1.0f },
      { 0.12f, 1.5f, 0.2f, 7500.0f, 6.0f, 1.5f, 0.1f, 0.3f, 67.0f },
      { 0.0f, 0.0f, 1.0f, 1200.0f, 0.85f, 0.3f } },

    { "Brushes & Wood", "Soft and acoustic: brushed snare wash, airy hats, a warm wood block.",
      { 0.25f, 1.5f, 0.35f, 1.0f, 0.02f, 30.0f, 0.01f, 0.25f },
      { 0.4f, 2.0f, 0.25f, 1.0f, 0.25f, 0.3f, 0.4f, -50.0f, 40.0f, 0.2f, 0.1f },
      { 0.35f, 0.35f, 1.5f, 1.0f, 0.4f, 0.0f, 0.0f, 1.0f },
      { 0.2f, 1.5f, 0.35f, 2500.0f, 2.0f, 1.0f, 0.25f, 0.4f, 64.0f },
      { 0.0f, 0.0f, 1.0f, 12000.0f, 0.0f, 0.0f } },
};
// clang-format on

Kit makeKit (const FactoryRow& row)
{
    // The copying below is written out by hand, so a new column takes three changes: the row
    // struct, the table and an assignment here. Without the assignment the number is never used,
    // and resolveKitValues falls back to the parameter's default.
    Kit kit;
    kit.name = row.name;
    kit.description = row.description;
    kit.origin = KitOrigin::factory (row.name);
    // This has to be a reference: the assignments below must land in the kit itself. Each one adds
    // an entry, 8 + 11 + 8 + 9 + 6 = 42 in all if no two IDs are equal.
    auto& v = kit.values;

    const auto& k = row.kick;
    v[KickIds::decay] = k.decay;
    v[KickIds::shape] = k.shape;
    v[KickIds::level] = k.level;
    v[KickIds::drive] = k.drive;
    v[KickIds::noise] = k.noise;
    v[KickIds::note] = k.note;
    v[KickIds::impact] = k.impact;
    v[KickIds::fm] = k.fm;

    const auto& s = row.snare;
    v[SnareIds::decay] = s.decay;
    v[SnareIds::shape] = s.shape;
    v[SnareIds::level] = s.level;
    v[SnareIds::drive] = s.drive;
    v[SnareIds::noise] = s.noise;
    v[SnareIds::reverb] = s.reverb;
    v[SnareIds::reverbSize] = s.reverbSize;
    v[SnareIds::gateThreshold] = s.gateThreshold;
    v[SnareIds::note] = s.note;
    v[SnareIds::impact] = s.impact;
    v[SnareIds::fm] = s.fm;

    const auto& h = row.hiHat;
    v[HiHatIds::decay] = h.decay;
    // Members are read by name, so the order of these lines is free; only the table depends on
    // column order. The 0.6 in second place in the Default hi-hat block arrives here as the level.
    v[HiHatIds::level] = h.level;
    v[HiHatIds::shape] = h.shape;
    v[HiHatIds::drive] = h.drive;
    v[HiHatIds::noise] = h.noise;
    v[HiHatIds::delay] = h.delay;
    v[HiHatIds::delayLevel] = h.delayLevel;
    v[HiHatIds::delayFeedback] = h.delayFeedback;

    const auto& w = row.wood;
    v[WoodIds::decay] = w.decay;
    v[WoodIds::shape] = w.shape;
    v[WoodIds::level] = w.level;
    v[WoodIds::cutoff] = w.cutoff;
    v[WoodIds::fmRatioM1] = w.fmRatioM1;
    v[WoodIds::fmRatioM2] = w.fmRatioM2;
    v[WoodIds::reverb] = w.reverb;
    v[WoodIds::reverbSize] = w.reverbSize;
    v[WoodIds::note] = w.note;

    const auto& g = row.global;
    v[GlobalIds::delay] = g.delay;
    v[GlobalIds::delayLevel] = g.delayLevel;
    v[GlobalIds::delayFeedback] = g.delayFeedback;
    v[GlobalIds::cutoff] = g.cutoff;
    v[GlobalIds::resonance] = g.resonance;
    v[GlobalIds::saturation] = g.saturation;

    return kit;
}
} // namespace

const std::vector<Kit>& getFactoryKits()
{
    // Initialised once, on the first call, with other threads held back until it is done. The list
    // never changes afterwards, so references and pointers to its kits stay valid while the
    // program runs.
    static const std::vector<Kit> kits = []
    {
        std::vector<Kit> all;
        for (const auto& row : factoryRows)
            all.push_back (makeKit (row));
        return all;
    }();

    return kits;
}

juce::String KitOrigin::toString() const
{
    switch (kind)
    {
        case Kind::factory: return "factory:" + key;
        case Kind::file:    return "file:" + key;
        // Leads to the empty return below. With no default label, a compiler that warns about
        // unhandled enum values can point here when a Kind is added; fromString then needs the
        // matching prefix.
        case Kind::none:    break;
    }

    return {};
}

// Whatever follows the first colon is the key, unchecked. "factory:" alone gives a factory origin
// with an empty key, and "Factory:Default" gives none, since the prefix must match in case.
KitOrigin KitOrigin::fromString (const juce::String& text)
{
    if (text.startsWith ("factory:"))
        return factory (text.fromFirstOccurrenceOf (":", false, false));

    if (text.startsWith ("file:"))
        return { Kind::file, text.fromFirstOccurrenceOf (":", false, false) };

    return {};
}

// An empty or blank name finds nothing, as no row has an empty name. A caller must be ready for
// null, also for a name saved before a kit was renamed.
const Kit* findFactoryKit (const juce::String& name)
{
    for (const auto& kit : getFactoryKits())
        if (kit.name.equalsIgnoreCase (name.trim()))
            return &kit;

    return nullptr;
}

// Builds the path without touching the disk, so the result may name a folder that does not exist.
// findKitFiles accepts that and returns an empty array.
juce::File getUserKitsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velloran Audio")
        .getChildFile ("Brakka")
        .getChildFile ("Kits");
}

juce::Array<juce::File> findKitFiles (const juce::File& folder)
{
    // The false keeps the search out of subfolders, so a kit the user has filed one level deeper
    // is not listed.
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kitFileExtension);

    struct ByName
    {
        // The sort expects a negative number, zero or a positive number, not a less-than test.
        // Leaving the extension out lets the names alone decide.
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());
        }
    };

    ByName order;
    files.sort (order);
    return files;
}

// The single test for what a kit covers. DRUM_OUTPUTS is neither captured nor resolved, so loading
// a kit leaves that parameter as it is. The match is exact, and any other ID counts as a kit
// parameter, including one added later.
bool isKitParameter (const juce::String& id) { return id != "DRUM_OUTPUTS"; }

// Goes by the processor's parameters, so the result holds each kit parameter the processor has and
// nothing else, however sparse or outdated the kit is.
std::map<juce::String, float> resolveKitValues (const Kit& kit, const juce::AudioProcessorValueTreeState& tree)
{
    std::map<juce::String, float> result;

    for (auto* p : tree.processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr || ! isKitParameter (param->getParameterID()))
            continue;

        const auto id = param->getParameterID();
        const auto found = kit.values.find (id);
        // A value missing from the kit takes the parameter's default, which is already normalised
        // and so skips the conversion. The current value plays no part, so the result does not
        // depend on which kit was loaded before.
        const auto normalised = found != kit.values.end() ? param->convertTo0to1 (found->second)
                                                          : param->getDefaultValue();
        // Converting back yields the value the parameter will really hold. In a range of 0 to 1, a
        // kit value of 1.7 was clamped on the way in and comes out as 1.
        result[id] = param->convertFrom0to1 (normalised);
    }

    return result;
}

// Needs no kit to start from and leaves the origin at none. Loading the result into the same
// processor brings back these settings, apart from the parameters isKitParameter leaves out.
Kit captureKit (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                const juce::String& description)
{
    Kit kit;
    kit.name = name;
    kit.description = description;

    // The cast and the test mirror those in resolveKitValues. If they differed, a captured kit
    // would lack values that resolving then fills with defaults, or carry values that are never
    // applied.
    for (auto* p : tree.processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p); param != nullptr && isKitParameter (param->getParameterID()))
            kit.values[param->getParameterID()] = param->convertFrom0to1 (param->getValue());

    return kit;
}
} // namespace brakka
