/*
 * Blends one parameter snapshot towards a second set of values, using a table built once from the
 * declarations. setB() normalises the second set in advance and publishes it twice: in a
 * three-slot exchange that apply() reads without waiting, and in a locked copy for
 * applyElsewhere(). Both readers end in blendInto(), so they give the same result for the same
 * inputs. The blend amount is itself a value in the first snapshot.
 */
#include "KitMorph.h"

#include <cmath>

namespace brakka
{
namespace
{
// How each parameter blends, from its declaration: as JUCE's NormalisableRange
// maps it, without snapping to its steps, so a blend moves smoothly.
struct Blending
{
    bool blended = false, stepped = false;
    float start = 0.0f, length = 1.0f, skew = 1.0f;

    float toNormalised (float v) const noexcept
    {
        const auto p = juce::jlimit (0.0f, 1.0f, (v - start) / length);
        // Zero skips the logarithm, which would be minus infinity. With skew 0.5, a value a
        // quarter of the way up gives 0.5, and fromNormalised() turns 0.5 back into 0.25.
        return juce::exactlyEqual (skew, 1.0f) || p <= 0.0f ? p : std::exp (std::log (p) * skew);
    }

    float fromNormalised (float p) const noexcept
    {
        p = juce::jlimit (0.0f, 1.0f, p);
        if (! juce::exactlyEqual (skew, 1.0f) && p > 0.0f)
            p = std::exp (std::log (p) / skew);
        return juce::jlimit (start, start + length, start + length * p);
    }
};

struct Table
{
    std::array<Blending, numLayoutParameters> of;
    std::vector<int> blended; // the indices, in layout order
};

// One parameter's blend; b's normalised value comes precomputed.
float blendValue (const Blending& how, float a, float b, float bNormalised, float amount) noexcept
{
    if (! how.blended || amount <= 0.0f)
        return a;

    if (how.stepped)
        return amount < 0.5f ? a : b;

    // Returned as it is, since a round trip through the logarithm could land slightly off b.
    if (amount >= 1.0f)
        return b;

    const auto from = how.toNormalised (a);
    return how.fromNormalised (from + amount * (bNormalised - from));
}

const Table& table()
{
    static const Table made = []
    {
        Table t;

        for (const auto& e : allParameterEntries())
        {
            const auto& d = *e.declaration;
            auto& b = t.of[(size_t) e.index];
            b.blended = d.inKits && d.morphs;
            b.stepped = d.kind != ParameterKind::real;
            b.start = d.minimum;
            b.length = d.maximum - d.minimum;
            b.skew = d.skew;

            if (b.blended)
                t.blended.push_back (e.index);
        }

        return t;
    }();

    return made;
}
} // namespace

KitMorph::KitMorph()
{
    // Made here, on the constructing thread, so the audio thread only reads it.
    (void) table();
}

bool KitMorph::blends (int index) noexcept { return table().of[(size_t) index].blended; }

float KitMorph::blend (int index, float a, float b, float amount) noexcept
{
    const auto& how = table().of[(size_t) index];
    return blendValue (how, a, b, how.toNormalised (b), amount);
}

void KitMorph::fill (Slot& slot, const Values* b)
{
    slot.present = b != nullptr;

    if (b == nullptr)
        return;

    slot.values = *b;
    const auto& t = table();

    for (size_t i = 0; i < slot.values.size(); ++i)
        slot.normalised[i] = t.of[i].toNormalised (slot.values[i]);
}

void KitMorph::setB (const Values* b)
{
    fill (slots[(size_t) back], b);
    // Publishes the filled slot and takes back the middle one: with back 0 and middle 1, middle
    // becomes 4 (slot 0, fresh) and back becomes 1. The three indices stay distinct, so writer and
    // reader never hold the same slot.
    back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & (freshBit - 1);

    const juce::SpinLock::ScopedLockType sl (latestLock);
    fill (latest, b);
}

void KitMorph::blendInto (const ParameterSnapshot& a, const Slot& b, ParameterSnapshot& played) noexcept
{
    played = a;
    const auto amount = a[firstMorphParameter];

    if (! b.present || amount <= 0.0f)
        return;

    const auto& t = table();

    for (const auto i : t.blended)
    {
        const auto index = (size_t) i;
        played.values[index] =
            blendValue (t.of[index], played.values[index], b.values[index], b.normalised[index], amount);
    }

    // The copy brought A's version along, but the values now differ, so anything cached by version
    // would go stale without a new one.
    played.version = ParameterSnapshot::freshVersion();
    played.hasReadFrom = false;
}

void KitMorph::apply (const ParameterSnapshot& a, ParameterSnapshot& played) noexcept
{
    auto fresh = (middle.load (std::memory_order_relaxed) & freshBit) != 0;

    // The old front goes back without the fresh bit, so one B isn't taken twice.
    if (fresh)
        front = middle.exchange (front, std::memory_order_acq_rel) & (freshBit - 1);

    // In most blocks neither A nor B has moved, and the blend stands.
    if (! fresh && applied && a.getVersion() == appliedVersion)
        return;

    blendInto (a, slots[(size_t) front], played);
    // Version 0 also belongs to an untouched snapshot, so applied is what forces the first blend.
    appliedVersion = a.getVersion();
    applied = true;
}

void KitMorph::applyElsewhere (const ParameterSnapshot& a, ParameterSnapshot& played) const
{
    const juce::SpinLock::ScopedLockType sl (latestLock);
    blendInto (a, latest, played);
}
} // namespace brakka
