#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace brakka
{
class BrakkaAudioProcessor;

/** Runs one piece of offline work at a time (a throw of the dice, an export)
    on a thread of its own, so the message thread stays responsive, and hands
    the end back to the message thread. The work renders on a scratch
    processor of the job's own, made and destroyed on the message thread,
    never on the audio thread's processor. */
class OfflineJob final
    : private juce::Thread
    , private juce::AsyncUpdater
{
public:
    /** The work, on the job's thread: it should end soon once shouldStop says so. */
    using Work = std::function<void (BrakkaAudioProcessor& scratch, const std::function<bool()>& shouldStop)>;

    OfflineJob();
    ~OfflineJob() override;

    /** Starts the work unless other work is still running; finished is called
        on the message thread once it is done (never after the job is gone).
        Message thread only. */
    bool start (Work work, std::function<void()> finished);

    /** True from start until finished has been called. */
    bool isBusy() const noexcept { return busy; }

private:
    void run() override;
    void handleAsyncUpdate() override;

    std::unique_ptr<BrakkaAudioProcessor> scratch;
    Work work;
    std::function<void()> finished;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineJob)
};
} // namespace brakka
