// A bounded mutation run over the kit parser with the normal toolchain. The
// same check (KitFuzzCheck.h) is what a coverage-guided fuzzer calls per input.

#include "KitFuzzCheck.h"
#include "KitsTestSupport.h"
#include "state/SafeXml.h"

using namespace brakka;
using namespace brakka::test;

// Each run copies one factory kit's XML text, damages it in one to four places and hands the bytes
// to checkKitInput. The first broken rule ends the test and prints the input that caused it.
TEST (KitFuzz, MutatedKitFilesNeverBreakTheRules)
{
    BrakkaAudioProcessor p;
    // The fixed seed makes every run draw the same sequence of mutations, so a failure comes back
    // when the test is run again.
    juce::Random random (1414);

    // Starting from valid files lets the damage reach past the XML reader into the checks on
    // parameters and values.
    std::vector<std::string> seeds;
    for (const auto& kit : brakka::getFactoryKits())
        seeds.push_back (brakka::kitToXmlText (kit).toStdString());

    // Pieces that have broken XML readers before, and kit-specific edge values.
    const std::vector<std::string> splices { "<?x?>",
                                             "<!--",
                                             "]]>",
                                             "&amp;",
                                             "&#0;",
                                             "&bogus;",
                                             "<",
                                             ">",
                                             "\"",
                                             "\xff",
                                             "\xc3",
                                             "nan",
                                             "-inf",
                                             "1e39",
                                             "<Parameter id=\"KICK_DECAY\" value=\"",
                                             "format=\"99.0\"",
                                             "</BrakkaKit>",
                                             "<!DOCTYPE x [<!ENTITY a \"b\">]>" };
    int accepted = 0;

    for (int run = 0; run < 4000; ++run)
    {
        auto text = seeds[(size_t) random.nextInt ((int) seeds.size())];

        // The count is drawn once, from 1 to 4, and counts down to zero. The loop stops early on
        // empty text, because nextInt needs a bound above zero to pick a position.
        for (int m = 1 + random.nextInt (4); --m >= 0 && ! text.empty();)
        {
            // At most size - 1, so the index, erase, insert and substr below stay within the
            // string.
            const auto at = (size_t) random.nextInt ((int) text.size());

            switch (random.nextInt (5))
            {
                case 0:
                    text[at] = (char) random.nextInt (256);
                    break;
                case 1:
                    // Removes 0 to 31 bytes; erase stops at the end of the text when fewer remain.
                    text.erase (at, (size_t) random.nextInt (32));
                    break;
                case 2:
                    text.insert (at, splices[(size_t) random.nextInt ((int) splices.size())]);
                    break;
                case 3:
                    // Cuts the file short, as a broken-off write would. Position 0 leaves it
                    // empty, and that empty input is still checked.
                    text.resize (at);
                    break;
                default:
                    // Repeats up to 63 bytes in place, which can double attributes or tags. substr
                    // returns a copy, so the insert does not read from the string it is changing.
                    text.insert (at, text.substr (at, (size_t) random.nextInt (64)));
                    break;
            }
        }

        const auto problem = checkKitInput (text.data(), text.size(), p.parameters);
        ASSERT_TRUE (problem.isEmpty()) << problem << "\ninput: " << text;

        // Parsed a second time because checkKitInput returns an empty string both for a kit
        // accepted within the rules and for one refused with a reason.
        brakka::Kit kit;
        juce::String why;
        accepted += brakka::parseKitText (text.data(), text.size(), p.parameters, kit, why) ? 1 : 0;
    }

    // The mutations must leave some kits readable, or the run tests only refusals.
    EXPECT_GT (accepted, 100);
}
