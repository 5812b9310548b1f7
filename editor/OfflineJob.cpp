#include "OfflineJob.h"

#include "processor/PluginProcessor.h"

namespace brakka
{
OfflineJob::OfflineJob() : juce::Thread ("Brakka offline work") {}

OfflineJob::~OfflineJob()
{
    // The work looks at shouldStop between renders; a throw of the dice may
    // finish the render it is in first.
    stopThread (30000);
    cancelPendingUpdate();
}

bool OfflineJob::start (Work newWork, std::function<void()> whenFinished)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy)
        return false;

    // The thread has ended its last run (its end was handed back), so it can start again.
    stopThread (-1);

    if (scratch == nullptr)
        scratch = std::make_unique<BrakkaAudioProcessor>();

    work = std::move (newWork);
    finished = std::move (whenFinished);
    busy = true;
    startThread (juce::Thread::Priority::low);
    return true;
}

void OfflineJob::run()
{
    work (*scratch, [this] { return threadShouldExit(); });
    triggerAsyncUpdate();
}

void OfflineJob::handleAsyncUpdate()
{
    busy = false;
    work = nullptr;

    if (auto done = std::exchange (finished, nullptr))
        done();
}
} // namespace brakka
