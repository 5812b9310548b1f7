// Kit files: the format, reading with its rules, atomic writes, and loading a
// kit into an instance as host gestures.

#include "KitsTestSupport.h"
#include "engine/HiHat.h"
#include "engine/Kick.h"
#include "engine/Snare.h"

#include <set>
#include <unistd.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
// Follows kits through their whole path: captured from one processor, turned into XML text,
// written to disk, read back and loaded into another processor. Reading and loading are separate
// steps, so a refused text must leave both the kit passed in and the processor as they were.
// Processors are often moved off their defaults before a load, which makes a parameter the load
// missed stand out. Further tests cover failed writes, the gestures a host sees during a load, and
// the listing of a folder.
juce::String goodKitText (const brakka::Kit& kit = brakka::getFactoryKits()[1]) { return brakka::kitToXmlText (kit); }

// Passes the raw bytes and their count, without going through a juce::String, so that invalid
// UTF-8 reaches the parser unaltered.
bool parse (const std::string& text, BrakkaAudioProcessor& p, brakka::Kit& kit, juce::String& why)
{
    return brakka::parseKitText (text.data(), text.size(), p.parameters, kit, why);
}

// Both arguments are inserted as they are, so callers escape them themselves. The format attribute
// is not added here either; leaving it out is how the missing-version case is made.
juce::String withKitRoot (const juce::String& attributes, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BrakkaKit " + attributes + ">" + children + "</BrakkaKit>\n";
}

/** Counts each parameter's gestures and changes as the host would see them. */
struct GestureRecorder final : juce::AudioProcessorListener
{
    // A change counts as wrong unless a gesture for that same parameter is open at this moment;
    // one open on another parameter does not excuse it.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (! open.count (index))
            ++changesOutsideGesture;
    }

    // The interface requires this override; changes to the processor as a whole play no part in
    // the counts.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
        open.insert (index);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
        open.erase (index);
    }

    // Keyed by parameter index. The counts reveal a second gesture on a parameter, which the set
    // of open ones alone would hide.
    std::map<int, int> begins, ends;
    std::set<int> open;
    int changesOutsideGesture = 0;
};
} // namespace

TEST (KitFile, SaveThenOpenRoundTripsEveryValueExactly)
{
    TemporaryFolder temp;
    // A fixed seed, so a failing random kit comes back with the same values on the next run.
    juce::Random random (14);

    // The factory kits, and instances set to random legal values.
    std::vector<brakka::Kit> kits (brakka::getFactoryKits().begin(), brakka::getFactoryKits().end());

    for (int i = 0; i < 20; ++i)
    {
        BrakkaAudioProcessor source;
        // Takes a normalised value from 0 to 1, which each parameter maps to its own range.
        for (auto* param : allParameters (source))
            param->setValueNotifyingHost (random.nextFloat());
        // The line break, quotes, ampersand and angle brackets in the description would be lost or
        // break the XML if they were not escaped.
        kits.push_back (
            brakka::captureKit (source.parameters, "Random " + juce::String (i), "line one\nline \"two\" & <more>"));
    }

    for (const auto& kit : kits)
    {
        SCOPED_TRACE (kit.name);
        BrakkaAudioProcessor saver, opener;
        // The kit is captured from the saver's parameters after loading, so the file holds the
        // values the parameters really took.
        saver.loadKit (kit);
        // Without this, a value the load never set could still match where the kit happens to hold
        // the default.
        moveAwayFromDefaults (opener);

        const auto file = temp.folder.getChildFile (kit.name + brakka::kitFileExtension);
        juce::String why;
        ASSERT_TRUE (brakka::writeKitFile (file, brakka::captureKit (saver.parameters, kit.name, kit.description), why))
            << why;

        brakka::Kit read;
        ASSERT_TRUE (brakka::readKitFile (file, opener.parameters, read, why)) << why;
        opener.loadKit (read);

        EXPECT_EQ (read.name, kit.name);
        // Outer white space in a description is not kept; everything inside it is.
        EXPECT_EQ (read.description, kit.description.trim());
        // Compares floats exactly, with no tolerance: the text must hold enough digits to restore
        // each value to the bit.
        EXPECT_EQ (kitParameterValues (opener), kitParameterValues (saver));

        // What the host shows is the same text too.
        for (auto* param : soundParameters (saver))
            EXPECT_EQ (opener.parameters.getParameter (param->getParameterID())->getCurrentValueAsText(),
                       param->getCurrentValueAsText());
    }
}

TEST (KitFile, TextIsSmallReadableXmlInTheParametersOwnUnits)
{
    const auto text = goodKitText (brakka::getFactoryKits().front());
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);

    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (xml->hasTagName ("BrakkaKit"));
    EXPECT_EQ (xml->getStringAttribute ("format"), "1.1");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Default");
    // Every sound parameter; the playing controls and the appended sound
    // parameters only where they are not at their defaults.
    const auto numKitParameters = (int) []
    {
        // Only the number of values is wanted from this instance. The groups subtracted after it
        // are the ones the text of the Default kit leaves out.
        BrakkaAudioProcessor p;
        return kitParameterValues (p);
    }
    ().size() - brakka::numDrums* brakka::play::numPlayParameters
        - (brakka::endOfAppendedParameters - brakka::firstAppendedParameter)
        - (brakka::numLayoutParameters - brakka::firstLaterParameter);
    EXPECT_EQ (xml->getNumChildElements(), numKitParameters);
    EXPECT_LT (text.getNumBytesAsUTF8(), 4096u);
    // At least one line for each parameter, so the text cannot be one long line.
    EXPECT_GE (juce::StringArray::fromLines (text).size(), numKitParameters);

    // Values in their own units, in the fewest digits that read back exactly.
    for (auto [id, expected] : { std::pair { "KICK_DECAY", "0.25" },
                                 { "KICK_NOTE", "33" },
                                 { "SNARE_GATE_THRESHOLD", "-40" },
                                 { "GLOBAL_CUTOFF", "20000" },
                                 { "KICK_NOISE", "0.01" } })
    {
        const auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        // Compares text, not numbers: 0.25 written as 0.250000 would read back the same but fail
        // here.
        EXPECT_EQ (child->getStringAttribute ("value"), expected) << id;
    }
}

// Runs a table of texts through one loop. A case with a refusal must be rejected with that wording
// and change nothing; the others are loaded and their listed values checked.
TEST (KitFile, BadAndOddFilesFollowTheRules)
{
    const auto good = goodKitText().toStdString();
    // Taken once from a new instance, so the cases below name the defaults without repeating their
    // numbers.
    const auto defaults = []
    {
        BrakkaAudioProcessor p;
        return kitParameterValues (p);
    }();

    struct Case
    {
        const char* what;
        std::string text;
        const char* refusal; // part of the message; nullptr when the kit is read
        // Only the parameters listed here are compared, so a case names just those its rule is
        // about, or a full map where the rule covers them all.
        Values expected; // for a read kit: values that must result after loading it
    };

    // Only the major version decides: 1.9 is read, 2.0 refused, and a bare 1 is enough. The padded
    // text is 2 << 18 = 524288 copies of six bytes, 3 MiB against a limit of 1 MiB. Parameters
    // count only as Parameter elements directly under the root, so the Macro and the one inside
    // Group leave their defaults in place. Clamping is shown at both ends: 7 becomes 1.0 for the
    // decay, -1e9 becomes -50 for the threshold, and the note 99.6 becomes 36.
    const std::vector<Case> cases {
        { "empty", "", "not a kit file", {} },
        { "truncated", good.substr (0, good.size() / 2), "not a kit file", {} },
        { "only the declaration", "<?xml version=\"1.0\"?>", "not a kit file", {} },
        { "not XML", "KICK_DECAY=0.5", "not a kit file", {} },
        { "a saved state, not a kit",
          "<Parameters><PARAM id=\"KICK_DECAY\" value=\"0.5\"/></Parameters>",
          "root element is <Parameters>",
          {} },
        { "no format version", withKitRoot ("name=\"x\"", "").toStdString(), "no valid format version", {} },
        { "format is not a number", withKitRoot ("format=\"one\"", "").toStdString(), "no valid format version", {} },
        { "newer major version",
          withKitRoot ("format=\"2.0\" name=\"Future\"", "").toStdString(),
          "newer version of Brakka (kit format 2.0",
          {} },
        { "2 MiB",
          withKitRoot ("format=\"1.0\"", juce::String::repeatedString ("<Pad/>", 2 << 18)).toStdString(),
          "larger than 1 MiB",
          {} },
        { "invalid UTF-8", "<BrakkaKit format=\"1.0\" name=\"\xff\xfe\"/>", "not a kit file", {} },

        { "newer minor version, unknown elements and attributes",
          withKitRoot (
              "format=\"1.9\" name=\"Later\" colour=\"red\"",
              "<Parameter id=\"KICK_DECAY\" value=\"0.5\" automation=\"x\"/><Macro id=\"KICK_LEVEL\" value=\"0.1\"/>"
              "<Parameter id=\"KICK_TIMBRE\" value=\"3\"/><Group><Parameter id=\"KICK_FM\" value=\"0.1\"/></Group>")
              .toStdString(),
          nullptr,
          { { "KICK_DECAY", 0.5f },
            { "KICK_LEVEL", defaults.at ("KICK_LEVEL") },
            { "KICK_FM", defaults.at ("KICK_FM") } } },
        { "values as text and NaN are skipped, so the default holds",
          withKitRoot ("format=\"1.0\"",
                       "<Parameter id=\"KICK_DECAY\" value=\"long\"/><Parameter id=\"KICK_LEVEL\" value=\"nan\"/>"
                       "<Parameter id=\"KICK_FM\" value=\"inf\"/><Parameter id=\"KICK_SHAPE\" value=\"2 3\"/>")
              .toStdString(),
          nullptr,
          { { "KICK_DECAY", defaults.at ("KICK_DECAY") },
            { "KICK_LEVEL", defaults.at ("KICK_LEVEL") },
            { "KICK_FM", defaults.at ("KICK_FM") },
            { "KICK_SHAPE", defaults.at ("KICK_SHAPE") } } },
        { "out of range is clamped",
          withKitRoot (
              "format=\"1\"",
              "<Parameter id=\"KICK_DECAY\" value=\"7\"/><Parameter id=\"SNARE_GATE_THRESHOLD\" value=\"-1e9\"/>"
              "<Parameter id=\"KICK_NOTE\" value=\"99.6\"/>")
              .toStdString(),
          nullptr,
          { { "KICK_DECAY", 1.0f }, { "SNARE_GATE_THRESHOLD", -50.0f }, { "KICK_NOTE", 36.0f } } },
        { "missing parameters take their defaults, not the instance's values; drums the kit names nothing of are silent",
          withKitRoot ("format=\"1.0\" name=\"Sparse\"", "<Parameter id=\"HIHAT_DECAY\" value=\"0.5\"/>").toStdString(),
          nullptr,
          [&]
          {
              // Starts from the full set of values, so this case also proves that nothing else
              // kept the instance's own setting.
              auto v = withLaterDrumsSilent (defaults);
              v["HIHAT_DECAY"] = 0.5f;
              return v;
          }() },
        { "a later drum the kit names any parameter of plays at its default level",
          withKitRoot ("format=\"1.1\"", "<Parameter id=\"CLAP_TONE\" value=\"2000\"/>").toStdString(), nullptr,
          [&]
          {
              // Naming the clap's tone is enough to bring back its default level; the other later
              // drums stay silent because the text names none of their parameters.
              auto v = withLaterDrumsSilent (defaults);
              v["CLAP_TONE"] = 2000.0f;
              v["CLAP_LEVEL"] = defaults.at ("CLAP_LEVEL");
              return v;
          }() },
        { "the first of two values counts",
          withKitRoot ("format=\"1.0\"",
                       "<Parameter id=\"KICK_DRIVE\" value=\"3\"/><Parameter id=\"KICK_DRIVE\" value=\"9\"/>")
              .toStdString(),
          nullptr,
          { { "KICK_DRIVE", 3.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BrakkaAudioProcessor p;
        // With every value off its default, a parameter reset to its default can be told from one
        // left alone.
        moveAwayFromDefaults (p);
        // Gives the instance a current kit with a recognisable name, which a refused text must not
        // replace.
        p.getCurrentKit().restored ({ "Before", {} }, p.parameters);
        const auto before = parameterValues (p);

        brakka::Kit kit;
        // A marker: a parser that filled in the kit before finding the fault would overwrite it.
        kit.name = "untouched";
        juce::String why;
        const auto read = parse (c.text, p, kit, why);

        if (c.refusal != nullptr)
        {
            EXPECT_FALSE (read);
            EXPECT_TRUE (why.contains (c.refusal)) << why;
            EXPECT_EQ (kit.name, "untouched");
            EXPECT_EQ (parameterValues (p), before);
            EXPECT_EQ (p.getCurrentKit().getName(), "Before");
            // A refused case has no kit to load, and the checks below would only see the old
            // values.
            continue;
        }

        ASSERT_TRUE (read) << why;
        p.loadKit (kit);
        const auto after = parameterValues (p);

        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (after.at (id), value) << id;
    }
}

TEST (KitFile, ReadingFromDiskRefusesLargeFilesAndNamesNamelessKits)
{
    TemporaryFolder temp;
    BrakkaAudioProcessor p;
    brakka::Kit kit;
    juce::String why;

    const auto big = temp.folder.getChildFile ("big.brakkakit");
    // The root is well formed and the padding is 2 MiB of spaces, so size is the one reason to
    // refuse it.
    big.replaceWithText (withKitRoot ("format=\"1.0\"", juce::String::repeatedString (" ", 2 << 20)));
    EXPECT_FALSE (brakka::readKitFile (big, p.parameters, kit, why));
    EXPECT_TRUE (why.contains ("larger than 1 MiB")) << why;

    EXPECT_FALSE (brakka::readKitFile (temp.folder.getChildFile ("missing.brakkakit"), p.parameters, kit, why));
    // The wording is left open here; a missing file must only give some reason.
    EXPECT_TRUE (why.isNotEmpty());

    // The text has no name attribute, so the name comes from the file name without its extension.
    const auto nameless = temp.folder.getChildFile ("Found On Disk.brakkakit");
    nameless.replaceWithText (withKitRoot ("format=\"1.0\"", ""));
    ASSERT_TRUE (brakka::readKitFile (nameless, p.parameters, kit, why)) << why;
    EXPECT_EQ (kit.name, "Found On Disk");
}

TEST (KitFile, WritesAreAtomicAndFailuresKeepTheOldFile)
{
    TemporaryFolder temp;
    const auto& kits = brakka::getFactoryKits();
    // The folder Mine does not exist yet, so the first write has to create it.
    const auto file = temp.folder.getChildFile ("Mine").getChildFile ("kit.brakkakit");
    juce::String why;

    // The folder is made when missing; a second save replaces the first whole.
    ASSERT_TRUE (brakka::writeKitFile (file, kits[1], why)) << why;
    ASSERT_TRUE (brakka::writeKitFile (file, kits[2], why)) << why;
    EXPECT_EQ (file.loadFileAsString(), brakka::kitToXmlText (kits[2]));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               1);
    // Unlike the count above, this search also finds hidden files, so a leftover hidden temporary
    // file would show up here.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);

    // A folder in the way of the target: nothing is written, the folder and
    // its contents stay, no temporary file is left, and the reason is given.
    const auto blocked = temp.folder.getChildFile ("blocked.brakkakit");
    blocked.createDirectory();
    // A file inside shows that the folder was not emptied or replaced to make room for the kit.
    blocked.getChildFile ("keep").replaceWithText ("old");
    EXPECT_FALSE (brakka::writeKitFile (blocked, kits[1], why));
    EXPECT_TRUE (why.contains ("folder of that name")) << why;
    EXPECT_EQ (blocked.getChildFile ("keep").loadFileAsString(), "old");
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);

    // A folder that cannot be made.
    EXPECT_FALSE (brakka::writeKitFile (file.getChildFile ("under-a-file").getChildFile ("x.brakkakit"), kits[1], why));
    EXPECT_TRUE (why.contains ("cannot create the folder")) << why;

    // Where the folder cannot be written (not for root, who writes anyway),
    // the old file keeps its bytes.
    if (geteuid() != 0)
    {
        // Only the folder is made read-only, not the file in it. A writer that opened the old file
        // in place could still change it, and the comparison below would show that; swapping in a
        // finished file needs write access to the folder.
        file.getParentDirectory().setReadOnly (true);
        EXPECT_FALSE (brakka::writeKitFile (file, kits[3], why));
        // Made writable again before the check, so the files in it can be deleted afterwards even
        // if the comparison fails.
        file.getParentDirectory().setReadOnly (false);
        EXPECT_EQ (file.loadFileAsString(), brakka::kitToXmlText (kits[2]));
    }
}

TEST (KitFile, LoadingSetsEveryParameterAsOneGestureAndTracksChanges)
{
    BrakkaAudioProcessor p;
    GestureRecorder recorder;
    p.addListener (&recorder);

    p.loadKit (*brakka::findFactoryKit ("Dub Echo"));
    // Removed straight after the load, so the knob moves further down are not counted. The
    // recorder is also destroyed before the processor and must not stay registered with it.
    p.removeListener (&recorder);

    // The map has one entry for each parameter index, so this proves that every kit parameter had
    // a gesture; the loop then proves that it had just one.
    EXPECT_EQ (recorder.begins.size(), kitParameterValues (p).size());
    for (const auto& [index, count] : recorder.begins)
    {
        EXPECT_EQ (count, 1) << index;
        // An index with no end is inserted here as 0, so a gesture never closed fails this check.
        EXPECT_EQ (recorder.ends[index], 1) << index;
    }
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
    EXPECT_TRUE (recorder.open.empty());

    // The name sticks, and a moved knob marks the kit modified until it is back.
    EXPECT_EQ (p.getCurrentKit().getName(), "Dub Echo");
    EXPECT_FALSE (p.getCurrentKit().isModified (p.parameters));
    auto* decay = p.parameters.getParameter ("KICK_DECAY");
    const auto loaded = decay->getValue();
    decay->setValueNotifyingHost (loaded + 0.1f);
    EXPECT_TRUE (p.getCurrentKit().isModified (p.parameters));
    // Whether the kit is modified depends on comparing values, not on a flag that stays set:
    // putting back the exact normalised value clears it.
    decay->setValueNotifyingHost (loaded);
    EXPECT_FALSE (p.getCurrentKit().isModified (p.parameters));
}

TEST (KitFile, UserKitsLiveInTheApplicationDataFolderAndListByName)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Velloran Audio/Brakka/Kits");
    EXPECT_EQ (brakka::getUserKitsFolder(), expected);

    TemporaryFolder temp;
    // Chosen to test order and filter. Plain character order would put Kit 10 before Kit 9, and
    // capital K before small b; the list must count numbers as numbers and ignore case. The last
    // two must be left out, one of them although it has the extension in the middle of its name.
    for (auto* name : { "b kit.brakkakit", "Kit 10.brakkakit", "Kit 9.brakkakit", "notes.txt", "a.BRAKKAKIT.bak" })
        temp.folder.getChildFile (name).replaceWithText ("x");

    juce::StringArray names;
    for (const auto& f : brakka::findKitFiles (temp.folder))
        names.add (f.getFileName());
    EXPECT_EQ (names.joinIntoString ("|"), "b kit.brakkakit|Kit 9.brakkakit|Kit 10.brakkakit");
}
