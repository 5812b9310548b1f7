#include "StateTestSupport.h"
#include "engine/Kick.h"
#include "engine/Wood.h"
#include "state/SafeXml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

using namespace brakka;
using namespace brakka::test;

namespace
{
// Moves every parameter well away from its default, to a legal value.
void setAllAwayFromDefault (BrakkaAudioProcessor& p)
{
    for (auto* param : allParameters (p))
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
}

// The framework's wrapping: magic, length, text, zero byte.
juce::MemoryBlock wrap (const juce::String& xmlText, std::optional<juce::uint32> lengthField = {},
                        juce::uint32 magic = 0x21324356)
{
    const auto text = xmlText.toStdString();
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) lengthField.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String xmlTextOf (const juce::MemoryBlock& state)
{
    return juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
}

// A processor at its defaults and the state of one whose values are all elsewhere.
struct State : ::testing::Test
{
    State()
    {
        BrakkaAudioProcessor source;
        setAllAwayFromDefault (source);
        saved = parameterValues (source);
        good = save (source);
        defaults = parameterValues (target);
    }

    BrakkaAudioProcessor target;
    Values saved, defaults;
    juce::MemoryBlock good;
};
} // namespace

TEST_F (State, RoundTripRestoresAll42Values)
{
    ASSERT_EQ (saved.size(), (size_t) BrakkaAudioProcessor::numLayoutParameters);
    for (const auto& [id, value] : saved)
        EXPECT_NE (value, defaults[id]) << id;

    // No prepareToPlay has happened on the target yet.
    restore (target, good);
    EXPECT_EQ (parameterValues (target), saved);

    // The restored values are what the voices use from then on.
    target.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // On the restored channel and trigger note, which are saved values too.
    midi.addEvent (
        juce::MidiMessage::noteOn (juce::jmax (1, (int) saved["MIDI_CHANNEL"]), (int) saved["WOOD_TRIGGER_NOTE"], 1.0f),
        0);
    target.processBlock (buffer, midi);
    auto& wood = target.getEngine().getWood();
    // Within the restored variation's pitch range of the restored note.
    const auto cents =
        1200.0 * std::log2 (wood.getNoteFrequency() / juce::MidiMessage::getMidiNoteInHertz ((int) saved["WOOD_NOTE"]));
    EXPECT_LE (std::abs (cents), 30.0 * saved["WOOD_VARIATION"] + 1.0e-3);
}

TEST_F (State, BytesHaveTheFrameworkLayout)
{
    const auto* bytes = static_cast<const juce::uint8*> (good.getData());
    ASSERT_GT (good.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length + 9, good.getSize());
    EXPECT_EQ (bytes[8 + length], 0);

    const auto text = xmlTextOf (good);
    EXPECT_EQ (std::strlen ((const char*) bytes + 8), (size_t) length) << "no zero byte inside the text";
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring (0, 60);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    // The state's version and the kit's name and origin are all the root carries.
    EXPECT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "2");
    EXPECT_EQ (xml->getStringAttribute ("kit"), "Default");
    EXPECT_EQ (xml->getStringAttribute ("kitOrigin"), "factory:Default");

    Values inXml;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        inXml[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");
    }
    EXPECT_EQ (xml->getNumChildElements(), BrakkaAudioProcessor::numLayoutParameters);
    EXPECT_EQ (inXml, saved);
}

TEST_F (State, MalformedBlobsChangeNothing)
{
    const auto text = xmlTextOf (good);
    const auto* raw = static_cast<const char*> (good.getData());
    auto withRoot = [&] (const juce::String& name)
    { return wrap (text.replace ("<Parameters", "<" + name).replace ("</Parameters>", "</" + name + ">")); };
    // The root carries attributes, so what goes inside it goes before its first child.
    auto insideRoot = [&] (const juce::String& inserted)
    { return wrap (text.replaceFirstOccurrenceOf ("><PARAM", ">" + inserted + "<PARAM")); };

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };

    std::vector<Case> cases {
        { "empty", {} },
        { "one byte", { raw, 1 } },
        { "magic only", { raw, 4 } },
        { "magic and length, 8 bytes", { raw, 8 } },
        { "wrong magic", wrap (text, {}, 0x21324357) },
        { "magic in big-endian order", wrap (text, {}, 0x56433221) },
        { "length 0", wrap (text, 0u) },
        { "length with the top bit set", wrap (text, 0x80000000u | (juce::uint32) text.length()) },
        { "length 0xffffffff", wrap (text, 0xffffffffu) },
        { "not XML", wrap ("this is not XML at all, just words") },
        { "unclosed XML", wrap (text.upToLastOccurrenceOf ("<PARAM", false, false)) },
        { "root Param", withRoot ("PARAM") },
        { "root Parameter", withRoot ("Parameter") },
        { "root ParametersX", withRoot ("ParametersX") },
        { "root Other", withRoot ("Other") },
        // Shapes the plug-in never writes; the first hangs JUCE's XML parser.
        { "processing instruction in the root, then text", insideRoot ("<?x?>7") },
        { "invalid UTF-8 in an attribute value",
          [&]
          {
              auto bytes = text.toStdString();
              bytes.insert (bytes.find ("value=\"") + 7, "\xc3(\xff");
              return wrapStateBytes (bytes);
          }() },
        { "comment in the root", insideRoot ("<!-- c -->") },
        { "document type", wrap (text.replace ("?>", "?><!DOCTYPE Parameters>")) },
        { "unknown entity", insideRoot ("&nbsp;") },
        { "text over 1 MiB", wrap (text + juce::String::repeatedString (" ", (int) brakka::maxXmlBytes)) },
        { "two roots", wrap (text + "<Parameters/>") },
    };

    for (const auto& c : cases)
    {
        restore (target, c.blob);
        EXPECT_EQ (parameterValues (target), defaults) << c.what;
    }

    // The target still takes a good state afterwards.
    restore (target, good);
    EXPECT_EQ (parameterValues (target), saved);
}

TEST_F (State, AcceptedVariants)
{
    const auto text = xmlTextOf (good);

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };

    const Case cases[] = {
        { "length field larger than the data", wrap (text, 0x7fffffffu) },
        { "length field one past the text", wrap (text, (juce::uint32) text.length() + 1) },
        { "no zero byte at the end", { good.getData(), good.getSize() - 1 } },
        { "lower-case root", wrap (text.replace ("Parameters", "parameters")) },
        { "upper-case root", wrap (text.replace ("Parameters", "PARAMETERS")) },
        { "text in the root, which a value tree cannot hold",
          wrap (text.replaceFirstOccurrenceOf ("><PARAM", ">note<PARAM")) },
        // The text is read up to its zero byte, as the framework reads it.
        { "bytes after a zero byte inside the length",
          wrapStateBytes (text.toStdString() + std::string (1, '\0') + "junk") },
    };

    for (const auto& c : cases)
    {
        BrakkaAudioProcessor p;
        restore (p, c.blob);
        EXPECT_EQ (parameterValues (p), saved) << c.what;

        // Whatever case the root came in, the state is saved again as "Parameters".
        EXPECT_TRUE (xmlTextOf (save (p)).contains ("<Parameters ")) << c.what;
    }
}

TEST_F (State, RestoredValuesAreSanitised)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected; // NAN: the target's current value stays
    };

    const Case cases[] = {
        { "KICK_DECAY", "7.5", 1.0f },          { "KICK_DECAY", "-3", 0.01f },
        { "WOOD_NOTE", "100", 72.0f },          { "WOOD_NOTE", "-5", 60.0f },
        { "WOOD_CUTOFF", "1e30", 7500.0f },     { "WOOD_NOTE", "67.0", 67.0f },
        { "KICK_DECAY", " 0.5 ", 0.5f },        { "KICK_DECAY", "nan", NAN },
        { "KICK_DECAY", "NaN", NAN },           { "KICK_DECAY", "inf", NAN },
        { "KICK_DECAY", "-inf", NAN },          { "KICK_DECAY", "1e999", NAN },
        { "KICK_DECAY", "abc", NAN },           { "KICK_DECAY", "", NAN },
        { "KICK_DECAY", "0.5abc", NAN },        { "WOOD_NOTE", "sixty", NAN },
        { "KICK_DECAY", "1e99999999999", NAN }, { "KICK_DECAY", "5e-99999", NAN },
        { "KICK_DECAY", "5e-1", 0.5f },         { "KICK_DECAY", "0.5e", NAN },
        { "KICK_DECAY", "1-2", NAN },
    };

    for (const auto& c : cases)
    {
        auto xml = juce::parseXML (xmlTextOf (good));
        ASSERT_NE (xml, nullptr);
        xml->getChildByAttribute ("id", c.id)->setAttribute ("value", c.text);

        BrakkaAudioProcessor p; // at its defaults, which differ from every saved value
        const auto before = p.parameters.getRawParameterValue (c.id)->load();
        restore (p, wrap (xml->toString (juce::XmlElement::TextFormat().singleLine())));

        const auto after = p.parameters.getRawParameterValue (c.id)->load();
        EXPECT_TRUE (std::isfinite (after)) << c.id << " = '" << c.text << "'";
        EXPECT_FLOAT_EQ (after, std::isnan (c.expected) ? before : c.expected) << c.id << " = '" << c.text << "'";

        // Every other value is restored as saved.
        auto all = parameterValues (p);
        all.erase (c.id);
        auto expected = saved;
        expected.erase (c.id);
        EXPECT_EQ (all, expected) << c.id << " = '" << c.text << "'";
    }
}

TEST_F (State, ChildOfAnotherTagCannotSmuggleInABadValue)
{
    // The tree binds any child by its id, so a child that is not "PARAM" is checked too.
    auto xml = juce::parseXML (xmlTextOf (good));
    ASSERT_NE (xml, nullptr);
    auto* child = new juce::XmlElement ("Other");
    child->setAttribute ("id", "KICK_DECAY");
    child->setAttribute ("value", "nan");
    xml->addChildElement (child);
    auto* huge = new juce::XmlElement ("Other");
    huge->setAttribute ("id", "WOOD_NOTE");
    huge->setAttribute ("value", "1000");
    xml->addChildElement (huge);

    restore (target, wrap (xml->toString (juce::XmlElement::TextFormat().singleLine())));
    for (const auto& [id, value] : parameterValues (target))
    {
        EXPECT_TRUE (std::isfinite (value)) << id;
        const auto& range = target.parameters.getParameter (id)->getNormalisableRange();
        EXPECT_GE (value, range.start) << id;
        EXPECT_LE (value, range.end) << id;
    }
}

TEST_F (State, ChildrenBeyondTheParametersCostLinearTimeAndGo)
{
    // Every case runs well inside a host's patience however many children it has.
    const auto cpuSeconds = [] (auto&& work)
    {
        const auto start = std::clock();
        work();
        return (double) (std::clock() - start) / CLOCKS_PER_SEC;
    };

    const auto text = xmlTextOf (good);
    const auto closing = text.lastIndexOf ("</Parameters>");
    ASSERT_GT (closing, 0);
    const auto withInside = [&] (const std::string& inside)
    { return wrap (text.substring (0, closing) + juce::String (inside) + text.substring (closing)); };

    // Built in std::string: juce::String grows by exactly what is appended.
    std::string many, unknown;
    for (int i = 0; i < 200000; ++i)
        many += "<a/>";
    for (int i = 0; i < 4000; ++i)
        unknown += "<Junk" + std::to_string (i) + " id=\"NOT_A_PARAMETER\" value=\"1\"/>";

    // Past the cap on elements: refused, nothing changes.
    BrakkaAudioProcessor p;
    EXPECT_LT (cpuSeconds ([&] { restore (p, withInside (many)); }), 0.5);
    EXPECT_EQ (parameterValues (p), defaults);

    // Within it, unknown children are dropped and the parameters restored.
    EXPECT_LT (cpuSeconds ([&] { restore (p, withInside (unknown)); }), 0.5);
    EXPECT_EQ (parameterValues (p), saved);
    EXPECT_EQ (p.parameters.copyState().getNumChildren(), BrakkaAudioProcessor::numLayoutParameters);

    // Two children for one parameter: the last counts, as the tree binds it.
    restore (p, withInside (std::string ("<PARAM id=\"") + "KICK_DECAY" + "\" value=\"0.7\"/>"));
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("KICK_DECAY")->load(), 0.7f);
}

TEST_F (State, RestoresUnderADecimalCommaLocale)
{
    const char* const commaLocales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR" };
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    const auto choose = [&]
    {
        for (auto* name : commaLocales)
            if (std::setlocale (LC_NUMERIC, name) != nullptr)
                return name;

        return static_cast<const char*> (nullptr);
    };

    const char* chosen = choose();

#if defined(BRAKKA_TEST_LOCALE_DIR) && ! defined(_WIN32)
    // A fresh Debian installs no such locale; the build made one of its own.
    if (chosen == nullptr)
    {
        setenv ("LOCPATH", BRAKKA_TEST_LOCALE_DIR, 1);
        chosen = choose();
    }
#endif

    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    ASSERT_STREQ (std::localeconv()->decimal_point, ",") << chosen;

    restore (target, good);
    std::setlocale (LC_NUMERIC, previous.c_str());
    EXPECT_EQ (parameterValues (target), saved) << chosen;
}
