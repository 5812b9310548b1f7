// Test entry point: starts JUCE's message manager once, and replaces the global
// allocation functions so tests can prove that rendering allocates nothing.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <new>

#if BRAKKA_TEST_HAS_X11
#include <X11/Xlib.h>
#endif

// What counts: every allocation and every release on the counting thread,
// through operator new as well as malloc, calloc, realloc and free (JUCE's
// buffers use the C functions). Where the C functions cannot be watched, only
// operator new is counted.
#if defined(__SANITIZE_ADDRESS__)
#define BRAKKA_ALLOCATIONS_VIA_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAKKA_ALLOCATIONS_VIA_SANITIZER_HOOKS 1
#endif
#endif

#if ! defined(BRAKKA_ALLOCATIONS_VIA_SANITIZER_HOOKS) && defined(__GLIBC__)
#define BRAKKA_ALLOCATIONS_VIA_LIBC 1
#endif

using namespace brakka;

namespace
{
std::atomic<bool> countingEnabled { false };
std::atomic<long> allocationCount { 0 };
thread_local bool countThisThread = false;

void countOne() noexcept
{
    if (countingEnabled.load (std::memory_order_relaxed) && countThisThread)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
#if ! defined(BRAKKA_ALLOCATIONS_VIA_SANITIZER_HOOKS) && ! defined(BRAKKA_ALLOCATIONS_VIA_LIBC)
    countOne();
#endif

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

#if BRAKKA_ALLOCATIONS_VIA_SANITIZER_HOOKS
// The sanitizer owns malloc; it reports every allocation and release here.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks ([] (const volatile void*, std::size_t) { countOne(); },
                                               [] (const volatile void* p)
                                               {
                                                   if (p != nullptr)
                                                       countOne();
                                               });
} // namespace
#elif BRAKKA_ALLOCATIONS_VIA_LIBC
// glibc lets a program replace malloc, calloc, realloc and free; these count,
// then hand over to glibc's own (memalign and friends stay glibc's, whose
// blocks glibc's free releases).
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countOne();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        countOne();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countOne();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            countOne();
        __libc_free (p);
    }
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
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

bool AllocationCounter::seesCAllocations()
{
#if BRAKKA_ALLOCATIONS_VIA_SANITIZER_HOOKS || BRAKKA_ALLOCATIONS_VIA_LIBC
    return true;
#else
    return false;
#endif
}
} // namespace brakka::test

namespace
{
// JUCE looks up the window-manager atoms with "only if it exists". On a bare
// virtual X server with no window manager nobody has created them, and JUCE
// then asks the server about atom 0, which kills the process. Create them the
// way a window manager would, before JUCE opens its own connection.
#if BRAKKA_TEST_HAS_X11
Display* atomKeeper = nullptr;
#endif

void prepareBareXServer()
{
#if BRAKKA_TEST_HAS_X11
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    if (auto* display = XOpenDisplay (nullptr))
    {
        atomKeeper = display;
        for (const auto* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
               "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_NORMAL",
               "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_NAME", "_NET_WM_ICON" })
            XInternAtom (display, name, False);

        // Keep this connection until the tests are done: a virtual server
        // started without -noreset forgets its atoms when its last client leaves.
        XSync (display, False);
    }
#endif
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    prepareBareXServer();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

#if BRAKKA_TEST_HAS_X11
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
#endif

    return result;
}
