/*
 * Compares parameter values and kits before and after an editor action and keeps the differences
 * as steps on two stacks. Actions come in through perform, which compares pictures of the whole
 * state, or through beginGesture and endGesture, which compare one parameter; both ways end in
 * record. Undo and redo go through move, which applies a step and shifts it to the other stack.
 * While a step is applied or a perform is running, new gestures are not opened, so one change is
 * not recorded twice.
 */
#include "EditHistory.h"

#include "processor/PluginProcessor.h"

namespace brakka
{
namespace
{
// Two empty kits count as the same. Name, origin and values decide; a difference in anything else
// does not mark kit B as changed.
bool sameKit (const std::optional<Kit>& a, const std::optional<Kit>& b)
{
    if (a.has_value() != b.has_value())
        return false;

    return ! a.has_value() || (a->name == b->name && a->origin == b->origin && a->values == b->values);
}

void setAsGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}
} // namespace

EditHistory::EditHistory (BrakkaAudioProcessor& p) : processor (p)
{
    for (const auto& e : allParameterEntries())
    {
        parameters[(size_t) e.index] = p.parameters.getParameter (e.declaration->id);
        values[(size_t) e.index] = p.parameters.getRawParameterValue (e.declaration->id);
    }
}

float EditHistory::valueOf (int index) const noexcept
{
    return values[(size_t) index]->load (std::memory_order_relaxed);
}

EditHistory::Picture EditHistory::take() const
{
    Picture picture;

    for (int i = 0; i < numLayoutParameters; ++i)
        picture.values[(size_t) i] = valueOf (i);

    picture.kitB = processor.getKitB();
    picture.kitA = processor.getCurrentKit().remember();
    return picture;
}

void EditHistory::perform (const std::function<void()>& action)
{
    if (applying)
    {
        action();
        return;
    }

    // Only the outermost call takes the picture: with one perform inside another the depth goes 1,
    // 2, 1, 0, and the step is made at 0.
    if (performDepth++ == 0)
        performedFrom = take();

    action();

    if (--performDepth > 0)
        return;

    const auto before = std::move (*performedFrom);
    performedFrom.reset();
    const auto after = take();

    Step step;
    for (int i = 0; i < numLayoutParameters; ++i)
    {
        const auto from = before.values[(size_t) i], to = after.values[(size_t) i];
        if (! juce::exactlyEqual (from, to))
            step.changes.push_back ({ i, from, to });
    }

    step.kitBChanged = ! sameKit (before.kitB, after.kitB);
    step.kitBBefore = before.kitB;
    step.kitBAfter = after.kitB;
    step.kitAChanged = ! (before.kitA == after.kitA);
    step.kitABefore = before.kitA;
    step.kitAAfter = after.kitA;
    record (std::move (step));
}

void EditHistory::beginGesture (const juce::String& parameterId)
{
    const auto index = findParameterIndex (parameterId);

    if (index < 0 || applying || performDepth > 0)
        return;

    auto& open = openGestures[index];
    if (open.first++ == 0)
        open.second = valueOf (index);
}

void EditHistory::endGesture (const juce::String& parameterId)
{
    const auto index = findParameterIndex (parameterId);
    const auto found = openGestures.find (index);

    // A gesture begun inside a perform or while a step was applied has no entry, so its end is
    // dropped here. With two overlapping begins, the first end takes the count from 2 to 1 and
    // records nothing.
    if (found == openGestures.end() || --found->second.first > 0)
        return;

    const auto before = found->second.second;
    openGestures.erase (found);

    Step step;
    if (const auto after = valueOf (index); ! juce::exactlyEqual (before, after))
        step.changes.push_back ({ index, before, after });

    record (std::move (step));
}

void EditHistory::record (Step step)
{
    if (step.changes.empty() && ! step.kitBChanged && ! step.kitAChanged)
        return;

    // The undone steps start from a state that this new change has left, so they can no longer be
    // put in again.
    redoSteps.clear();
    undoSteps.push_back (std::move (step));

    while (undoSteps.size() > maximumSteps)
        undoSteps.pop_front();
}

void EditHistory::apply (const Step& step, bool forwards)
{
    const juce::ScopedValueSetter<bool> setting (applying, true);

    for (const auto& change : step.changes)
        if (auto* parameter = parameters[(size_t) change.index])
            setAsGesture (*parameter, forwards ? change.after : change.before);

    if (step.kitBChanged)
    {
        const auto& b = forwards ? step.kitBAfter : step.kitBBefore;
        processor.setKitB (b ? &*b : nullptr);
    }

    if (step.kitAChanged)
        processor.getCurrentKit().putBack (forwards ? step.kitAAfter : step.kitABefore);
}

bool EditHistory::undo() { return move (undoSteps, redoSteps, false); }

bool EditHistory::redo() { return move (redoSteps, undoSteps, true); }

bool EditHistory::move (std::deque<Step>& from, std::deque<Step>& to, bool forwards)
{
    // An open gesture or perform already holds its starting values; setting others now would mix
    // the undo into the step it is about to record.
    if (from.empty() || ! openGestures.empty() || performDepth > 0)
        return false;

    auto step = std::move (from.back());
    from.pop_back();
    apply (step, forwards);
    to.push_back (std::move (step));
    return true;
}
} // namespace brakka
