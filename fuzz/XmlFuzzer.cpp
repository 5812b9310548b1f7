// The restricted XML reader on its own, for saved states and kit files alike:
// whatever it is given, it returns, and what it accepts, JUCE's writer writes
// back in a form it accepts.

#include "state/SafeXml.h"

#include <cstdio>
#include <cstdlib>

using namespace brakka;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String why;
    const auto xml = brakka::parseRestrictedXml (reinterpret_cast<const char*> (data), size, why);

    if (xml == nullptr)
    {
        if (why.isEmpty())
            std::abort();
        return 0;
    }

    // JUCE's writer turns an accepted document into one that is accepted
    // too, and that stays the same from then on (the reader makes every line
    // end "\n", which the writer keeps). The writer's default format: its
    // single-line format writes a null pointer as a line break when an
    // element follows text inside another (found by this target), which the
    // plug-in never meets, as neither its states nor its kits hold text
    // beside elements.
    auto rewrite = [] (const juce::XmlElement& e, juce::String& whyNot)
    {
        const auto text = e.toString().toStdString();
        auto result = brakka::parseRestrictedXml (text.data(), text.size(), whyNot);
        if (result == nullptr)
            std::fprintf (stderr, "brakka_fuzz_xml: the writer's text is refused (%s)\n%s\n", whyNot.toRawUTF8(),
                          text.c_str());
        return result;
    };

    juce::String whyNot;
    const auto once = rewrite (*xml, whyNot);
    if (once == nullptr)
        std::abort();

    const auto twice = rewrite (*once, whyNot);
    if (twice == nullptr || ! twice->isEquivalentTo (once.get(), false))
        std::abort();

    return 0;
}
