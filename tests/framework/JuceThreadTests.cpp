// The framework's own behaviour where the project patches it, tested on the
// framework itself.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** A thread that never looks at threadShouldExit, so stopping it with a
    timeout has to cancel it. */
class IgnoresStopRequests final : public juce::Thread
{
public:
    IgnoresStopRequests() : juce::Thread ("ignores stop requests") {}

    void run() override
    {
        running = true;

        for (;;)
            juce::Thread::sleep (1); // a cancellation point
    }

    std::atomic<bool> running { false };
};
} // namespace

// A thread killed by force used to take the whole process down with glibc's
// "exception not rethrown": the entry point's catch-all swallowed the unwinding
// that cancellation starts. The test process surviving is the check.
TEST (JuceThread, AThreadKilledWhileRunningEndsAndTheProcessGoesOn)
{
    for (int i = 0; i < 3; ++i)
    {
        IgnoresStopRequests thread;
        ASSERT_TRUE (thread.startThread());

        for (int wait = 0; wait < 5000 && ! thread.running; ++wait)
            juce::Thread::sleep (1);

        ASSERT_TRUE (thread.running.load());
        EXPECT_FALSE (thread.stopThread (20)) << "the thread should have needed killing";
        EXPECT_FALSE (thread.isThreadRunning());

        // Let the cancelled thread finish unwinding before its object goes.
        juce::Thread::sleep (50);
    }
}
