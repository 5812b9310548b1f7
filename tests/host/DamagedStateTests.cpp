// Damaged projects, restored through the built VST3 and LV2 as a DAW restores
// them: the host's own state format around a damaged Brakka state. Each
// instance must come back unchanged (or, for a damaged state that is still a
// state, exactly as an in-process restore reads it), and go on playing.

#include "PluginHost.h"
#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr const char* privateDataMagic = "JUCEPrivateData";

struct Binary
{
    const char* format;
    const char* path;
    bool isVst3() const { return juce::String (format) == "VST3"; }
};

std::ostream& operator<< (std::ostream& os, const Binary& b) { return os << b.format; }

const Binary binaries[] = { { "VST3", BRAKKA_VST3_BUNDLE }, { "LV2", BRAKKA_LV2_BUNDLE } };

juce::MemoryBlock join (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    auto joined = a;
    joined.append (b.getData(), b.getSize());
    return joined;
}

// A hosted instance's state, taken apart into Brakka's own bytes and what the
// host format and the wrapper put around them, and put together again around
// other bytes.
class HostState final
{
public:
    HostState (const Binary& binary, const juce::MemoryBlock& hostState) : vst3 (binary.isVst3())
    {
        if (vst3)
        {
            host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
                return;

            juce::MemoryBlock component;
            component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());

            // The wrapper's trailer: 8 zero bytes, a value tree, its size in 8 bytes, the magic.
            const auto magicSize = std::strlen (privateDataMagic);
            const auto* bytes = static_cast<const char*> (component.getData());
            if (component.getSize() < magicSize + 16
                || std::memcmp (bytes + component.getSize() - magicSize, privateDataMagic, magicSize) != 0)
                return;

            juce::uint64 treeSize = 0;
            std::memcpy (&treeSize, bytes + component.getSize() - magicSize - 8, 8);
            const auto ownSize = component.getSize() - magicSize - 16 - (size_t) treeSize;
            own = juce::MemoryBlock (bytes, ownSize);
            trailer = juce::MemoryBlock (bytes + ownSize, component.getSize() - ownSize);
        }
        else
        {
            // A Turtle document whose state property is JUCE's base64 of Brakka's bytes.
            turtle = hostState.toString();
            for (int from = 0; (from = turtle.indexOfChar (from, '"')) >= 0;)
            {
                const auto close = turtle.indexOfChar (from + 1, '"');
                if (close < 0)
                    break;
                juce::MemoryBlock decoded;
                const auto literal = turtle.substring (from + 1, close);
                if (decoded.fromBase64Encoding (literal) && decoded.getSize() > 4
                    && std::memcmp (decoded.getData(), "VC2!", 4) == 0)
                {
                    literalStart = from + 1;
                    literalEnd = close;
                    own = decoded;
                    break;
                }
                from = close + 1;
            }
        }
    }

    bool isValid() const { return ! own.isEmpty(); }

    /** The host's state around other component bytes (for VST3: with the trailer given). */
    juce::MemoryBlock around (const juce::MemoryBlock& ownBytes,
                              std::optional<juce::MemoryBlock> otherTrailer = {}) const
    {
        juce::MemoryBlock result;

        if (vst3)
        {
            juce::XmlElement xml (*host);
            const auto component = join (ownBytes, otherTrailer.value_or (trailer));
            xml.getChildByName ("IComponent")->deleteAllTextElements();
            xml.getChildByName ("IComponent")->addTextElement (component.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (xml, result);
        }
        else
        {
            const auto text =
                turtle.substring (0, literalStart) + ownBytes.toBase64Encoding() + turtle.substring (literalEnd);
            result.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        return result;
    }

    juce::MemoryBlock own, trailer;

private:
    bool vst3;
    std::unique_ptr<juce::XmlElement> host;
    juce::String turtle;
    int literalStart = 0, literalEnd = 0;
};

// Damage of the kinds a disk, a sync conflict or a hand edit does.
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random)
{
    std::string bytes (static_cast<const char*> (original.getData()), original.getSize());
    static const char* const tokens[] = { "<?x?>", "<!--", "-->", "<![CDATA[", "&",    "&#0;", "&nbsp;", "<",      ">",
                                          "\"",    "'",    "/>",  "</PARAM>",  "\xff", "\xc3", "\x01",   "<PARAM " };
    const auto rounds = 1 + random.nextInt (4);

    for (int r = 0; r < rounds && ! bytes.empty(); ++r)
    {
        const auto at = (size_t) random.nextInt ((int) bytes.size());

        switch (random.nextInt (7))
        {
            case 0:
                bytes[at] = (char) (bytes[at] ^ (1 << random.nextInt (8)));
                break;
            case 1:
                bytes[at] = (char) random.nextInt (256);
                break;
            case 2:
                bytes.erase (at, (size_t) random.nextInt (64));
                break;
            case 3:
                bytes.insert (
                    at, bytes.substr ((size_t) random.nextInt ((int) bytes.size()), (size_t) random.nextInt (64)));
                break;
            case 4:
                bytes.insert (at, std::string (tokens[random.nextInt (juce::numElementsInArray (tokens))]));
                break;
            case 5:
                bytes.resize (at);
                break;
            default:
            {
                // The length field: any number, including ones far past the data.
                const auto length = (juce::uint32) random.nextInt64();
                if (bytes.size() >= 8)
                    std::memcpy (bytes.data() + 4, &length, 4);
                break;
            }
        }
    }

    return { bytes.data(), bytes.size() };
}

class DamagedState : public ::testing::TestWithParam<Binary>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = brakka::loadPluginBinary (juce::File (GetParam().path), 48000.0, 512, error);
        ASSERT_TRUE (plugin) << error;

        for (auto [id, value] : { std::pair ("KICK_DECAY", 0.6f), std::pair ("WOOD_NOTE", 67.0f),
                                  std::pair ("GLOBAL_RES", 0.3f), std::pair ("SNARE_NOTE", 40.0f) })
        {
            auto* p = brakka::findHostedParameter (*plugin, id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->getValueForText (juce::String (value, 6)));
        }

        // LV2 delivers parameter changes with the audio.
        play (36, 0.01);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        host = std::make_unique<HostState> (GetParam(), state);
        ASSERT_TRUE (host->isValid()) << "cannot find Brakka's state in the host's";

        // The starting values as an in-process restore of the same bytes reads them.
        unchanged = expectedAfter (host->own);
        for (const auto& [id, value] : values())
            ASSERT_NEAR (value, unchanged.at (id), tolerance) << id;
    }

    static constexpr float tolerance = 1e-4f;

    // The host's normalised values by our identifiers.
    std::map<juce::String, float> values()
    {
        std::map<juce::String, float> v;
        for (auto* p : plugin->getParameters())
            if (const auto id = brakka::ownParameterId (*p); id.isNotEmpty())
                v[id] = p->getValue();
        return v;
    }

    // What an in-process restore of these bytes makes of the starting values,
    // normalised as the host normalises them (LV2 hosting maps each port's
    // range linearly; VST3 keeps the plug-in's own normalisation).
    std::map<juce::String, float> expectedAfter (const juce::MemoryBlock& own)
    {
        oracle.setStateInformation (host->own.getData(), (int) host->own.getSize());
        oracle.setStateInformation (own.getData(), (int) own.getSize());
        std::map<juce::String, float> v;
        for (auto* p : allParameters (oracle))
        {
            const auto& range = p->getNormalisableRange();
            const auto raw = oracle.parameters.getRawParameterValue (p->getParameterID())->load();
            v[p->getParameterID()] =
                GetParam().isVst3() ? p->getValue() : (raw - range.start) / (range.end - range.start);
        }
        return v;
    }

    juce::AudioBuffer<float> play (int note, double seconds)
    {
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0.0);
        brakka::RenderSettings settings;
        settings.lengthSeconds = 0.0;
        settings.tailSeconds = seconds;
        return brakka::renderOffline (*plugin, seq, settings);
    }

    // Restores, lets a block run, and checks the values and that a kick sounds.
    void restoreAndCheck (const juce::MemoryBlock& hostBytes, const std::map<juce::String, float>& expected,
                          const juce::String& what)
    {
        plugin->setStateInformation (hostBytes.getData(), (int) hostBytes.getSize());
        play (0, 0.01);

        // No expected values: each must still be a value the host can show.
        for (const auto& [id, value] : values())
            if (expected.empty())
                ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << what << ": " << id << " = " << value;
            else
                ASSERT_NEAR (value, expected.at (id), tolerance) << what << ": " << id;

        const auto out = play (36, 0.05);
        ASSERT_TRUE (allFinite (out)) << what;
        if (expected == unchanged)
        {
            ASSERT_GT (peak (out), 0.01f) << what;
        }
    }

    brakka::LoadedPlugin plugin;
    std::unique_ptr<HostState> host;
    std::map<juce::String, float> unchanged;
    BrakkaAudioProcessor oracle;
};
} // namespace

TEST_P (DamagedState, ReproducersLeaveTheInstanceUnchangedAndPlaying)
{
    const auto& own = host->own;
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, (int) own.getSize() - 9);

    // JUCE's XML parser hangs on a processing instruction followed by text;
    // invalid UTF-8 in an attribute value was reported to hang it too.
    auto badUtf8 = text.toStdString();
    badUtf8.insert (badUtf8.find ("value=\"") + 7, "\xc3(\xff");
    restoreAndCheck (host->around (wrapStateBytes (text.replace ("<Parameters>", "<Parameters><?x?>7").toStdString())),
                     unchanged, "processing instruction, then text");
    restoreAndCheck (host->around (wrapStateBytes (badUtf8)), unchanged, "invalid UTF-8 in an attribute");

    // The wrapper trusts the length in front of "JUCEPrivateData"; damaged, it
    // read far outside the blob. The whole blob then goes to the plug-in, whose
    // own length field still finds its text.
    const auto trailer = host->isValid() && GetParam().isVst3() ? host->trailer
                                                                : [&]
    {
        juce::MemoryOutputStream t;
        t.writeInt64 (0);
        t.writeInt64 (0);
        t << privateDataMagic;
        return t.getMemoryBlock();
    }();

    for (auto length :
         { (juce::uint64) 0x7fffffff00000000ull, (juce::uint64) -1, (juce::uint64) (own.getSize() + trailer.getSize()),
           (juce::uint64) (own.getSize() + trailer.getSize() - 15 - 8 - 4) })
    {
        auto damaged = trailer;
        std::memcpy (static_cast<char*> (damaged.getData()) + damaged.getSize() - 15 - 8, &length, 8);

        if (GetParam().isVst3())
            restoreAndCheck (host->around (own, damaged), unchanged,
                             "trailer length " + juce::String ((juce::int64) length));
        else
            restoreAndCheck (host->around (join (own, damaged)), unchanged,
                             "trailer length " + juce::String ((juce::int64) length));
    }
}

namespace
{
double cpuSecondsOf (const std::function<void()>& work)
{
    const auto start = std::clock();
    work();
    return (double) (std::clock() - start) / CLOCKS_PER_SEC;
}

// The wrapper's private-data trailer around a tree's bytes: 8 zero bytes, the
// tree, its size in 8 bytes, the magic.
juce::MemoryBlock trailerAround (const juce::MemoryBlock& tree)
{
    juce::MemoryOutputStream t;
    t.writeInt64 (0);
    t.write (tree.getData(), tree.getSize());
    t.writeInt64 ((juce::int64) tree.getSize());
    t << privateDataMagic;
    return t.getMemoryBlock();
}
} // namespace

TEST_P (DamagedState, RestoresOfLegalSizeThatFrozeTheHostFinishQuicklyAndChangeNothing)
{
    const auto& own = host->own;
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, (int) own.getSize() - 9);

    // 200,000 empty siblings inside the parameters: about 800 kB, under the size limit.
    std::string siblings;
    for (int i = 0; i < 200000; ++i)
        siblings += "<a/>";
    auto crowded = text.toStdString();
    crowded.insert (crowded.find ("</Parameters>"), siblings);
    const auto crowdedState = host->around (wrapStateBytes (crowded));
    const auto crowdedSeconds = cpuSecondsOf ([&] { restoreAndCheck (crowdedState, unchanged, "200,000 siblings"); });
    EXPECT_LT (crowdedSeconds, 0.5);
    std::cout << GetParam().format << ": 200,000 siblings restored in " << crowdedSeconds << " s of CPU\n";

    // A trailer whose tree claims 2^31 - 1 properties.
    if (GetParam().isVst3())
    {
        const juce::uint8 claim[] = { 0x78, 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f };
        const auto damaged = host->around (own, trailerAround ({ claim, sizeof (claim) }));
        const auto claimSeconds = cpuSecondsOf ([&] { restoreAndCheck (damaged, unchanged, "2^31 properties"); });
        EXPECT_LT (claimSeconds, 0.5);
        std::cout << GetParam().format << ": a trailer claiming 2^31 properties restored in " << claimSeconds
                  << " s of CPU\n";
    }
}

TEST_P (DamagedState, AHostSettingNaNChangesNothing)
{
    auto* decay = brakka::findHostedParameter (*plugin, "KICK_DECAY");
    ASSERT_NE (decay, nullptr);
    const auto text = decay->getCurrentValueAsText();

    decay->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    const auto out = play (36, 0.05);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (peak (out), 0.01f);

    // What the plug-in itself holds, as its own saved state shows.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const HostState after (GetParam(), state);
    ASSERT_TRUE (after.isValid());
    BrakkaAudioProcessor reader;
    reader.setStateInformation (after.own.getData(), (int) after.own.getSize());
    EXPECT_FLOAT_EQ (reader.parameters.getRawParameterValue ("KICK_DECAY")->load(), 0.6f);

    // The text a VST3 host asks the plug-in for: never "nan". (JUCE's hosting,
    // like many hosts, keeps its own copy of the value it sent.)
    if (GetParam().isVst3())
        EXPECT_EQ (decay->getCurrentValueAsText(), text);
}

TEST_P (DamagedState, AThousandMutatedPrivateDataTreesRestoreQuickly)
{
    if (! GetParam().isVst3())
        GTEST_SKIP() << "the private-data trailer is the VST3 wrapper's";

    // The tree JUCE writes, damaged inside while its size stays true, so that
    // every one reaches the wrapper's reading of it.
    const auto tree = juce::MemoryBlock (static_cast<const char*> (host->trailer.getData()) + 8,
                                         host->trailer.getSize() - 8 - 8 - std::strlen (privateDataMagic));
    juce::Random random (2020);
    double slowest = 0.0;

    for (int i = 0; i < 1000; ++i)
    {
        const auto damaged = host->around (host->own, trailerAround (mutate (tree, random)));
        slowest = std::max (
            slowest, cpuSecondsOf ([&] { plugin->setStateInformation (damaged.getData(), (int) damaged.getSize()); }));

        // A mutation may happen to read as bypass on, so the check restores the original first.
        if (i % 100 == 99)
        {
            const auto good = host->around (host->own);
            plugin->setStateInformation (good.getData(), (int) good.getSize());
            const auto out = play (36, 0.05);
            ASSERT_TRUE (allFinite (out)) << i;
            ASSERT_GT (peak (out), 0.01f) << i;
        }
    }

    EXPECT_LT (slowest, 0.1);
    std::cout << "slowest of 1,000 mutated private-data trees: " << slowest << " s of CPU\n";
}

TEST_P (DamagedState, HundredsOfMutatedStatesRestoreAsInProcessAndThePluginPlaysOn)
{
    juce::Random random (1313);
    int numUnchanged = 0;

    for (int i = 0; i < 300; ++i)
    {
        const auto damaged = mutate (host->own, random);
        const auto expected = expectedAfter (damaged);
        numUnchanged += expected == unchanged ? 1 : 0;

        // An LV2 host's state also holds every control port's value, which the
        // host and JUCE's wrapper apply around the plug-in's own state, and a
        // value that a damaged state changed inside the plug-in can outlast the
        // next restore there. So through the LV2 the values are only checked
        // for range; the reproducers above check that they stay as they were.
        const auto exact = GetParam().isVst3();
        restoreAndCheck (host->around (damaged), exact ? expected : std::map<juce::String, float> {},
                         "mutation " + juce::String (i));
        if (::testing::Test::HasFatalFailure())
            return;

        // Back to the starting state for the next one.
        const auto start = host->around (host->own);
        plugin->setStateInformation (start.getData(), (int) start.getSize());
        play (0, 0.01);
    }

    // Most damage makes the state unreadable; some leaves a readable state.
    EXPECT_GT (numUnchanged, 100);
}

INSTANTIATE_TEST_SUITE_P (Binaries, DamagedState, ::testing::ValuesIn (binaries),
                          [] (const auto& info) { return std::string (info.param.format); });
