/*
 * Turns clicks, menu choices and chosen files into kit changes on DrumKitControls, made as steps
 * of EditHistory. refresh() then updates the labels and undo buttons, and a 10 Hz timer calls it
 * for changes made elsewhere. The kit list is not stored but built again from the factory kits and
 * the user's folder when needed. Dice and export share one OfflineJob: values are copied on the
 * message thread, worked on with a scratch processor, and passed through a shared pointer to a
 * finishing function. Menus and file choosers answer later, through a SafePointer to the bar.
 */
#include "KitBar.h"

#include "EditHistory.h"
#include "Look.h"
#include "offline/HitExport.h"
#include "processor/PluginProcessor.h"

namespace brakka
{
namespace
{
const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
constexpr int margin = KitBar::buttonInset;
constexpr int stepButtonWidth = 32;
constexpr int fileButtonWidth = 84;
constexpr int exportButtonWidth = 84;
constexpr int diceButtonWidth = 36;
constexpr int morphWidth = 88;
constexpr int kitBWidth = 120;
constexpr int historyButtonWidth = 30;
// Kits take the menu ids from 1 upwards, so this id (1048576) and B's two extra ids (from 2097152)
// stay clear of them.
constexpr int noUserKitsItemId = 1 << 20; // never chosen: the item is disabled
constexpr const char* morphId = "KIT_MORPH";

// The factory kits, then the user's, each ticked when it is the one given.
void addKitItems (juce::PopupMenu& menu, const std::vector<KitBar::Entry>& entries,
                  const std::optional<KitOrigin>& ticked)
{
    // Expects the factory entries first: the second heading goes in before the first entry without
    // a factory kit, and whatever follows lands under it.
    bool userSection = false;
    menu.addSectionHeader ("Factory kits");

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];

        if (e.factoryKit == nullptr && ! userSection)
        {
            menu.addSectionHeader ("Your kits");
            userSection = true;
        }

        juce::PopupMenu::Item item (e.name);
        // JUCE reports 0 for a dismissed menu, so entry 0 gets id 1 and the handlers subtract 1
        // again.
        item.itemID = (int) i + 1;
        // Compared by origin rather than by name; an empty optional ticks nothing.
        item.isTicked = ticked && e.origin == *ticked;
        menu.addItem (item);
    }

    if (! userSection)
    {
        menu.addSectionHeader ("Your kits");
        menu.addItem (juce::PopupMenu::Item ("(none saved yet)").setEnabled (false).setID (noUserKitsItemId));
    }
}

std::function<void (const juce::String&, const juce::String&)> alertWith (juce::MessageBoxIconType icon)
{
    // The icon is captured by value because the returned function outlives this call. showAsync
    // returns at once, so callers do not wait for the user's OK.
    return [icon] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showAsync (
            juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (message).withButton ("OK"),
            nullptr);
    };
}
} // namespace

KitBar::KitBar (DrumKitControls& c, juce::File userKitsFolder)
    : diceButton ("the whole kit", palette::accent), controls (c), userFolder (std::move (userKitsFolder))
{
    saveButton.setButtonText ("Save kit" + ellipsis);
    exportButton.setTooltip ("Write each drum's hit as a WAV file, and an SFZ file that plays them");
    openButton.setButtonText ("Open kit" + ellipsis);
    previousButton.setTooltip ("Previous kit");
    nextButton.setTooltip ("Next kit");
    menuButton.setTooltip ("Choose a kit (kit A)");
    kitBButton.setTooltip ("Choose kit B, which the morph blends towards");
#if JUCE_MAC
    const juce::String command ("Cmd");
#else
    const juce::String command ("Ctrl");
#endif
    undoButton.setButtonText (juce::String::fromUTF8 ("\xe2\x86\xb6"));
    redoButton.setButtonText (juce::String::fromUTF8 ("\xe2\x86\xb7"));
    undoButton.setTitle ("Undo");
    redoButton.setTitle ("Redo");
    undoButton.setTooltip ("Undo (" + command + "+Z)");
    redoButton.setTooltip ("Redo (" + command + "+Shift+Z)");

    // The morph between A's name and B's: a slider bound to "Kit Morph".
    morphSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    morphSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    morphSlider.setColour (juce::Slider::trackColourId, palette::accent);
    morphSlider.setTitle ("Kit Morph");
    morphSlider.setTooltip ("Kit Morph: from kit A (left) to kit B (right)");
    // The attachment refers to the slider, so it is declared after it in the class and is
    // therefore destroyed first.
    morphAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (c.getParameterTree(),
                                                                                              morphId, morphSlider);
    // Brackets the drag so that the history can take it as one step, not one for each value on the
    // way. Both ends must name the same parameter.
    morphSlider.onDragStart = [this] { controls.getEditHistory().beginGesture (morphId); };
    morphSlider.onDragEnd = [this] { controls.getEditHistory().endGesture (morphId); };

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    saveButton.onClick = [this] { chooseFileToSave(); };
    openButton.onClick = [this] { chooseFileToOpen(); };
    exportButton.onClick = [this] { chooseFolderToExport(); };
    diceButton.onClick = [this] { throwDice (std::nullopt); };
    // The menu is built at the click, so its list and ticks are current. The handler is given the
    // bar as an argument instead of capturing this, which lets showMenu() check first that the bar
    // still exists.
    menuButton.onClick = [this]
    { showMenu (createMenu(), menuButton, [] (KitBar& bar, int id) { bar.menuItemChosen (id); }); };
    kitBButton.onClick = [this]
    { showMenu (createKitBMenu(), kitBButton, [] (KitBar& bar, int id) { bar.kitBMenuItemChosen (id); }); };
    undoButton.onClick = [this]
    {
        controls.getEditHistory().undo();
        // Updates the labels at once instead of at the next timer tick, up to 100 ms later.
        refresh();
    };
    redoButton.onClick = [this]
    {
        controls.getEditHistory().redo();
        refresh();
    };

    showMessage = alertWith (juce::MessageBoxIconType::WarningIcon);
    showNote = alertWith (juce::MessageBoxIconType::InfoIcon);

    for (auto* b :
         std::initializer_list<juce::Button*> { &previousButton, &nextButton, &menuButton, &kitBButton, &diceButton,
                                                &exportButton, &saveButton, &openButton, &undoButton, &redoButton })
        addAndMakeVisible (*b);

    addAndMakeVisible (morphSlider);

    refresh();
    // Also gives the export button its text, which is set nowhere else.
    showWorking();
    // The mark follows knob moves from the editor, the host and automation alike.
    startTimerHz (10);
}

KitBar::~KitBar() = default;

void KitBar::showMenu (juce::PopupMenu menu, juce::Button& target, std::function<void (KitBar&, int)> chosen)
{
    juce::Component::SafePointer<KitBar> safe (this);
    // The menu opens in a window of its own, outside the bar's component tree, so it would not
    // inherit the editor's look.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [safe, chosen] (int id)
                        {
                            // The bar may have been deleted while the menu was open. A dismissed
                            // menu passes 0 on, which neither handler matches.
                            if (safe != nullptr)
                                chosen (*safe, id);
                        });
}

void KitBar::paint (juce::Graphics& g)
{
    // "A" and "B" at the ends of the morph.
    const auto area = morphSlider.getBounds();
    g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (0.6f));
    g.setFont (juce::FontOptions (12.0f, juce::Font::bold));
    g.drawText ("A", area.withX (area.getX() - 12).withWidth (12), juce::Justification::centred, false);
    g.drawText ("B", area.withX (area.getRight()).withWidth (12), juce::Justification::centred, false);
}

void KitBar::resized()
{
    // Kit A (previous, next, its menu, its dice), the morph to kit B and B's
    // menu, then the files, then the history.
    auto area = getLocalBounds().reduced (margin);
    previousButton.setBounds (area.removeFromLeft (stepButtonWidth));
    area.removeFromLeft (margin);
    nextButton.setBounds (area.removeFromLeft (stepButtonWidth));
    area.removeFromLeft (margin);

    // From here the buttons are cut off the right edge inwards, so the calls run in the reverse of
    // the order on screen.
    redoButton.setBounds (area.removeFromRight (historyButtonWidth));
    area.removeFromRight (margin);
    undoButton.setBounds (area.removeFromRight (historyButtonWidth));
    area.removeFromRight (2 * margin);
    openButton.setBounds (area.removeFromRight (fileButtonWidth));
    area.removeFromRight (margin);
    saveButton.setBounds (area.removeFromRight (fileButtonWidth));
    area.removeFromRight (margin);
    exportButton.setBounds (area.removeFromRight (exportButtonWidth));
    area.removeFromRight (2 * margin);

    kitBButton.setBounds (area.removeFromRight (kitBWidth));
    area.removeFromRight (margin);
    // The 88 pixel slot loses 12 on each side: the slider gets 64, and paint() draws "A" and "B"
    // in the gaps.
    morphSlider.setBounds (area.removeFromRight (morphWidth).reduced (12, 0));
    area.removeFromRight (margin);
    diceButton.setBounds (area.removeFromRight (diceButtonWidth));
    area.removeFromRight (margin);
    // The kit's name takes what is left. The other buttons and gaps use 692 pixels and the outer
    // margins 12, so a bar 900 wide leaves it 196.
    menuButton.setBounds (area);
}

std::vector<KitBar::Entry> KitBar::listKits() const
{
    std::vector<Entry> entries;

    // A factory entry holds a pointer to the kit and no file, a user entry the reverse; load() and
    // chooseKitB() tell them apart by the null pointer. The pointers rely on getFactoryKits()
    // returning kits that outlive the entries.
    for (const auto& kit : brakka::getFactoryKits())
        entries.push_back ({ kit.name, &kit, {}, kit.origin });

    // The name comes from the file's name, without reading the file here; a problem inside it is
    // reported when the kit is opened.
    for (const auto& file : brakka::findKitFiles (userFolder))
        entries.push_back ({ file.getFileNameWithoutExtension(), nullptr, file, brakka::KitOrigin::file (file) });

    return entries;
}

void KitBar::step (int delta)
{
    const auto entries = listKits();
    // Without this, the remainder below would divide by zero.
    if (entries.empty())
        return;

    const auto current = controls.getCurrentKit().getOrigin();
    // Signed, because the sum below can go under zero. With 5 kits, previous from index 0 gives -1
    // % 5 = -1, since the remainder keeps its sign; adding 5 and taking % 5 again gives 4, the
    // last kit.
    const auto size = (int) entries.size();
    int index = -1;

    for (int i = 0; i < size && index < 0; ++i)
        if (entries[(size_t) i].origin == current)
            index = i;

    // From a kit that is not in the list, next starts at the first and previous at the last.
    const auto target = index < 0 ? (delta > 0 ? 0 : size - 1) : ((index + delta) % size + size) % size;
    load (entries[(size_t) target]);
}

bool KitBar::load (const Entry& entry)
{
    if (entry.factoryKit != nullptr)
    {
        // Calling loadKit() outside perform() would change the kit without a step to undo.
        controls.getEditHistory().perform ([&] { controls.loadKit (*entry.factoryKit); });
        refresh();
        return true;
    }

    return openKitFile (entry.file);
}

bool KitBar::openKitFile (const juce::File& file)
{
    return withKitFile (file, [this] (const brakka::Kit& kit) { controls.loadKit (kit); });
}

bool KitBar::withKitFile (const juce::File& file, const std::function<void (const brakka::Kit&)>& use)
{
    // This kit lives until the function returns, so use() must take what it needs from it during
    // the call and keep no reference or pointer to it.
    brakka::Kit kit;
    juce::String why;

    // Reading comes before perform(), so a file that cannot be read leaves the controls and the
    // history as they were.
    if (! brakka::readKitFile (file, controls.getParameterTree(), kit, why))
    {
        showMessage ("Cannot open the kit", file.getFileName() + ": " + why + ".");
        return false;
    }

    controls.getEditHistory().perform ([&] { use (kit); });
    refresh();
    return true;
}

bool KitBar::chooseKitB (const Entry* entry)
{
    // A null entry means no B and falls through to setKitB (nullptr) below; a user entry has to be
    // read from its file first.
    if (entry != nullptr && entry->factoryKit == nullptr)
        return chooseKitBFile (entry->file);

    controls.getEditHistory().perform ([&] { controls.setKitB (entry != nullptr ? entry->factoryKit : nullptr); });
    refresh();
    return true;
}

bool KitBar::chooseKitBFile (const juce::File& file)
{
    return withKitFile (file, [this] (const brakka::Kit& kit) { controls.setKitB (&kit); });
}

bool KitBar::saveKitFile (const juce::File& chosen)
{
    // Both "Room" and "Room.txt" become "Room" with the kit extension; a name that already has it
    // is kept.
    const auto file = chosen.hasFileExtension (brakka::kitFileExtension)
                          ? chosen
                          : chosen.withFileExtension (brakka::kitFileExtension);
    const auto name = file.getFileNameWithoutExtension();
    const auto from = controls.getCurrentKit().getName();
    // Saving "Room" as "Big Room" records "Made from Room."; saving it again as "Room", or saving
    // a kit without a name, records no source.
    const auto description = from.isEmpty() || from == name ? juce::String() : "Made from " + from + ".";
    juce::String why;

    if (! brakka::writeKitFile (file, brakka::captureKit (controls.getParameterTree(), name, description), why))
    {
        showMessage ("Cannot save the kit", file.getFileName() + ": " + why + ".");
        return false;
    }

    // Done after the write has succeeded, so a failed save keeps the old name and origin. Only the
    // name and origin are handed over, not new parameter values, so there is no history step.
    controls.getCurrentKit().nameCurrentValues (name, brakka::KitOrigin::file (file), controls.getParameterTree());
    refresh();
    return true;
}

juce::PopupMenu KitBar::createMenu() const
{
    juce::PopupMenu menu;
    addKitItems (menu, listKits(), controls.getCurrentKit().getOrigin());
    return menu;
}

juce::PopupMenu KitBar::createKitBMenu() const
{
    const auto b = controls.getKitB();
    juce::PopupMenu menu;
    addKitItems (menu, listKits(), b ? std::optional<KitOrigin> (b->origin) : std::nullopt);
    menu.addSeparator();
    menu.addItem (openKitBItemId, "Open kit as B" + ellipsis);
    // Enabled while there is a B to remove, and ticked while there is none.
    menu.addItem (noKitBItemId, "No kit B", b.has_value(), ! b.has_value());
    return menu;
}

void KitBar::kitBMenuItemChosen (int itemId)
{
    // Ids are positions, so this relies on listKits() giving the same order as when the menu was
    // built. The range check comes first and also turns away 0.
    const auto entries = listKits();

    if (itemId >= 1 && itemId <= (int) entries.size())
        chooseKitB (&entries[(size_t) itemId - 1]);
    else if (itemId == openKitBItemId)
        chooseFileForKitB();
    else if (itemId == noKitBItemId)
        chooseKitB (nullptr);
}

juce::String KitBar::getShownKitBName() const { return kitBButton.getButtonText(); }

void KitBar::menuItemChosen (int itemId)
{
    const auto entries = listKits();

    if (itemId >= 1 && itemId <= (int) entries.size())
        load (entries[(size_t) itemId - 1]);
}

juce::String KitBar::getShownName() const { return menuButton.getButtonText(); }

void KitBar::refresh()
{
    auto name = controls.getCurrentKit().getName();
    if (name.isEmpty())
        name = "Untitled kit";

    // Added after the fallback name, so a changed kit without a name shows "Untitled kit *".
    if (controls.getCurrentKit().isModified (controls.getParameterTree()))
        name += modifiedMark;

    // This runs ten times a second; comparing first leaves the button alone when nothing has
    // changed.
    if (name != menuButton.getButtonText())
        menuButton.setButtonText (name);

    const auto b = controls.getKitB();
    const auto bName = b ? (b->name.isNotEmpty() ? b->name : juce::String ("Untitled kit")) : juce::String ("No kit B");
    if (bName != kitBButton.getButtonText())
        kitBButton.setButtonText (bName);

    undoButton.setEnabled (controls.getEditHistory().canUndo());
    redoButton.setEnabled (controls.getEditHistory().canRedo());
}

void KitBar::chooseFileToSave()
{
    // Makes sure the chooser has a folder to start in, even before the first kit is saved.
    userFolder.createDirectory();
    auto name = controls.getCurrentKit().getName();
    if (name.isEmpty())
        name = "My kit";

    // Kept in a member because launchAsync() returns while the dialog is still open, and
    // destroying the chooser would end it. Each new dialog replaces the previous one.
    chooser =
        std::make_unique<juce::FileChooser> ("Save kit", userFolder.getChildFile (name + brakka::kitFileExtension),
                                             juce::String ("*") + brakka::kitFileExtension);
    juce::Component::SafePointer<KitBar> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe] (const juce::FileChooser& fc)
                          {
                              // Cancelling gives an empty File, which must not reach
                              // saveKitFile().
                              if (safe != nullptr && fc.getResult() != juce::File())
                                  safe->saveKitFile (fc.getResult());
                          });
}

bool KitBar::throwDice (std::optional<DrumId> drum)
{
    // Copied here, on the message thread, so that the job does not read the live parameters from
    // its own thread.
    const auto before = currentValues (controls.getParameterTree());
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    // Shared, because the working function fills it and the finishing function reads it after this
    // method has returned.
    auto thrown = std::make_shared<ParameterValues>();

    const auto started =
        job.start ([before, drum, seed, thrown] (BrakkaAudioProcessor& scratch, const std::function<bool()>&)
                   { *thrown = brakka::throwDice (before, drum, seed, scratch); },
                   [this, before, thrown]
                   {
                       // Only what the dice changed, so the host records only those edits.
                       ParameterValues changed;
                       // With a at 0.3 and b at 0.5 before, and 0.3 and 0.7 thrown, only b is
                       // kept. The comparison is with the values at the time of the throw, so a
                       // knob moved meanwhile is left out unless the dice changed it too. at()
                       // throws for an unknown id, so thrown may hold only ids found in before.
                       for (const auto& [id, value] : *thrown)
                           if (! juce::exactlyEqual (before.at (id), value))
                               changed[id] = value;

                       controls.getEditHistory().perform ([&] { controls.setParameterValues (changed); });
                       // Relies on the job no longer being busy when its finishing function runs;
                       // otherwise the buttons would stay disabled.
                       showWorking();
                       if (onWorkFinished)
                           onWorkFinished();
                   });

    showWorking();
    return started;
}

bool KitBar::exportSamples (const juce::File& folder)
{
    const auto values = currentValues (controls.getParameterTree());
    auto kitName = controls.getCurrentKit().getName();
    if (kitName.isEmpty())
        kitName = "Untitled kit";

    struct Outcome
    {
        juce::Array<juce::File> files;
        juce::String error;
    };
    auto outcome = std::make_shared<Outcome>();

    const auto started = job.start (
        [values, kitName, folder, outcome] (BrakkaAudioProcessor& scratch, const std::function<bool()>& shouldStop)
        {
            // The progress function returns true to carry on, hence the negation. It may hold
            // shouldStop by reference because it is used during this call.
            outcome->files = exportHits (values, kitName, folder, HitSettings {}, scratch, outcome->error,
                                         [&shouldStop] (double) { return ! shouldStop(); });
        },
        [this, folder, outcome]
        {
            // Cleared before showWorking(), which reads it for the button's text.
            exporting = false;
            showWorking();

            // No files means failure, with the reason in error. Otherwise the SFZ is expected last
            // and is not counted as a sample: 9 files read as "8 samples and" the SFZ's name.
            if (outcome->files.isEmpty())
                showMessage ("Cannot export the kit", outcome->error + ".");
            else
                showNote ("Kit exported", juce::String (outcome->files.size() - 1) + " samples and "
                                              + outcome->files.getLast().getFileName() + " in "
                                              + folder.getFullPathName() + ".");
            if (onWorkFinished)
                onWorkFinished();
        });

    // Its end comes later, on the message thread.
    exporting = exporting || started;
    // Must follow the line above, since the text depends on the flag. The || there keeps the flag
    // set when a second start is refused while an export runs.
    showWorking();
    return started;
}

void KitBar::showWorking()
{
    const auto working = job.isBusy();
    // Both buttons go dark for either kind of work, as they share the job; the text says
    // "Exporting" for an export but stays "Export" during a throw.
    diceButton.setEnabled (! working);
    exportButton.setEnabled (! working);
    exportButton.setButtonText ((working && exporting ? "Exporting" : "Export") + ellipsis);
}

void KitBar::chooseFolderToExport()
{
    chooser = std::make_unique<juce::FileChooser> ("Export kit as samples: choose a folder",
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    juce::Component::SafePointer<KitBar> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr && fc.getResult() != juce::File())
                                  safe->exportSamples (fc.getResult());
                          });
}

void KitBar::chooseFileForKitB()
{
    chooseFileToOpen ("Open kit as B", [] (KitBar& bar, const juce::File& file) { bar.chooseKitBFile (file); });
}

void KitBar::chooseFileToOpen()
{
    chooseFileToOpen ("Open kit", [] (KitBar& bar, const juce::File& file) { bar.openKitFile (file); });
}

void KitBar::chooseFileToOpen (const juce::String& title, std::function<void (KitBar&, const juce::File&)> chosen)
{
    // Unlike saving, opening does not create the user's folder; if it is missing, an empty File
    // leaves the starting place to JUCE.
    chooser = std::make_unique<juce::FileChooser> (title, userFolder.isDirectory() ? userFolder : juce::File(),
                                                   juce::String ("*") + brakka::kitFileExtension);
    juce::Component::SafePointer<KitBar> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe, chosen] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr && fc.getResult() != juce::File())
                                  chosen (*safe, fc.getResult());
                          });
}
} // namespace brakka
