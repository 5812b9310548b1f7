#pragma once

#include "instrument/Drums.h"
#include "kits/CurrentKit.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace brakka
{
class BrakkaAudioProcessor;

/** The editor's undo and redo. Each step is one change made in the editor: a
    knob gesture (a drag, a wheel notch, a typed value, a reset), a kit loaded,
    B chosen, or any action wrapped in perform(). A step holds, for each
    parameter it changed, the value before and after, and kit B and the
    current kit's name where those changed; undo and redo set the values as
    host gestures. Only what the editor does is recorded, never what a host or
    its automation does. Message thread only: nothing of it runs on the audio
    thread. */
class EditHistory final
{
public:
    explicit EditHistory (BrakkaAudioProcessor&);

    /** Steps kept; older ones are forgotten. */
    static constexpr size_t maximumSteps = 200;

    /** Runs an editor action and records everything it changed as one step
        (nothing, when it changed nothing). A perform() inside another adds to
        the outer one's step. What a dice throw, a match or any other editor
        action that sets values calls. */
    void perform (const std::function<void()>& action);

    /** A gesture on one parameter, from before its first change to after its
        last, as one step. Gestures on several parameters at once each make
        their own step; a gesture while undo or redo sets values is ignored. */
    void beginGesture (const juce::String& parameterId);
    void endGesture (const juce::String& parameterId);

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    size_t getNumUndoSteps() const noexcept { return undoSteps.size(); }
    size_t getNumRedoSteps() const noexcept { return redoSteps.size(); }

    /** Takes the last step back, or puts the last step undone in again.
        False when there is none (or a gesture is still open). */
    bool undo();
    bool redo();

private:
    struct Picture
    {
        std::array<float, numLayoutParameters> values {};
        std::optional<Kit> kitB;
        CurrentKit::Memento kitA;
    };

    struct Change
    {
        int index;
        float before, after;
    };

    struct Step
    {
        std::vector<Change> changes;
        bool kitBChanged = false, kitAChanged = false;
        std::optional<Kit> kitBBefore, kitBAfter;
        CurrentKit::Memento kitABefore, kitAAfter;
    };

    Picture take() const;
    float valueOf (int index) const noexcept;
    void record (Step step);
    void apply (const Step& step, bool forwards);
    bool move (std::deque<Step>& from, std::deque<Step>& to, bool forwards);

    BrakkaAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, numLayoutParameters> parameters {};
    std::array<std::atomic<float>*, numLayoutParameters> values {};
    std::deque<Step> undoSteps, redoSteps;

    int performDepth = 0;
    std::optional<Picture> performedFrom;
    std::map<int, std::pair<int, float>> openGestures; // index: depth, value before
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
} // namespace brakka
