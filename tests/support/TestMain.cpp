// Test entry point: starts JUCE's message manager once, and replaces the global
// allocation functions so tests can prove that rendering allocates nothing.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> countingEnabled { false };
std::atomic<long> allocationCount { 0 };
thread_local bool countThisThread = false;

void* allocate (std::size_t size)
{
    if (countingEnabled.load (std::memory_order_relaxed) && countThisThread)
        allocationCount.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace brakka::test
{
AllocationCounter::AllocationCounter()
{
    allocationCount = 0;
    countThisThread = true;
    countingEnabled = true;
}

AllocationCounter::~AllocationCounter()
{
    countingEnabled = false;
    countThisThread = false;
}

long AllocationCounter::count() const { return allocationCount.load(); }
} // namespace brakka::test

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
