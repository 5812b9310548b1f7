#pragma once

#include "DiceButton.h"
#include "OfflineJob.h"
#include "instrument/Drums.h"
#include "kits/KitFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace brakka
{
class DrumKitControls;

/** The bar across the top of the editor: the current kit's name (marked when a knob
    has moved since it loaded), previous and next, a menu of the factory and
    user kits and the whole kit's dice; the A/B control (the morph from kit A,
    the one loaded, to kit B, with B's own menu); exporting the kit as
    samples, saving and opening kit files; undo and redo. Loading runs on the
    message thread and reaches the audio thread only through the parameters
    (and B through the processor's morph); the dice and the export render on
    a thread of their own. Every load, every choice of B, every move of the
    morph and every throw of the dice is a step of the editor's history. */
class KitBar final
    : public juce::Component
    , private juce::Timer
{
public:
    static constexpr int barHeight = 40;
    static constexpr int buttonInset = 6; // between the bar's edges and its buttons
    static constexpr const char* modifiedMark = " *";

    KitBar (DrumKitControls&, juce::File userKitsFolder = brakka::getUserKitsFolder());
    ~KitBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One entry of the menu and of previous / next: a factory kit or a user kit file. */
    struct Entry
    {
        juce::String name;
        const brakka::Kit* factoryKit = nullptr;
        juce::File file;
        brakka::KitOrigin origin;
    };

    /** The factory kits, then the kit files in the user's folder. */
    std::vector<Entry> listKits() const;

    /** Loads the kit that many places after the current one, wrapping round. */
    void step (int delta);

    /** Loads an entry of listKits(). */
    bool load (const Entry&);

    /** Reads and loads a kit file; tells the user why when it cannot. */
    bool openKitFile (const juce::File&);

    /** Saves the current values as a kit file named after the file; tells the user why when it cannot. */
    bool saveKitFile (const juce::File&);

    /** Throws the dice for one drum, or (none) for the whole kit, on the bar's
        offline thread; the new values arrive later, on the message thread, as
        one call that sets them all (DrumKitControls::setParameterValues).
        Returns false while other offline work runs. */
    bool throwDice (std::optional<DrumId> drum);

    /** Writes each drum's hit and the kit's SFZ into the folder, on the bar's
        offline thread (as brakka-render --export-hits does); tells the user
        how it went. Returns false while other offline work runs. */
    bool exportSamples (const juce::File& folder);

    /** True while a throw of the dice or an export runs. */
    bool isWorking() const noexcept { return job.isBusy(); }

    /** Called on the message thread whenever offline work ends. */
    std::function<void()> onWorkFinished;

    /** The menu as it would open now; item ids index listKits() from 1. */
    juce::PopupMenu createMenu() const;
    void menuItemChosen (int itemId);

    /** B's menu: the same kits, then opening a kit file as B and no B. */
    juce::PopupMenu createKitBMenu() const;
    void kitBMenuItemChosen (int itemId);
    static constexpr int openKitBItemId = 1 << 21;
    static constexpr int noKitBItemId = openKitBItemId + 1;

    /** Makes an entry of listKits(), or a kit file, B (nullptr / none: no B). */
    bool chooseKitB (const Entry* entry);
    bool chooseKitBFile (const juce::File&);

    /** What B's menu button shows now. */
    juce::String getShownKitBName() const;

    /** What the name field shows now. */
    juce::String getShownName() const;

    /** Shows the name and the modified mark as they are now (also done by a timer). */
    void refresh();

    /** How problems, and the end of an export, reach the user; tests replace them. */
    std::function<void (const juce::String&title, const juce::String&message)> showMessage, showNote;

    juce::TextButton previousButton { "<" }, nextButton { ">" }, menuButton, saveButton, openButton, exportButton;
    DiceButton diceButton;
    juce::TextButton kitBButton, undoButton, redoButton;
    juce::Slider morphSlider;

private:
    void timerCallback() override { refresh(); }
    void chooseFileToSave();
    void chooseFileToOpen();
    void chooseFileForKitB();
    /** Reads a kit file and uses it as one step of the history; tells the user why when it cannot. */
    bool withKitFile (const juce::File&, const std::function<void (const brakka::Kit&)>& use);
    void chooseFileToOpen (const juce::String& title, std::function<void (KitBar&, const juce::File&)> chosen);
    void showMenu (juce::PopupMenu, juce::Button& target, std::function<void (KitBar&, int)> chosen);
    void chooseFolderToExport();
    void showWorking();

    DrumKitControls& controls;
    const juce::File userFolder;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> morphAttachment;
    OfflineJob job;
    bool exporting = false; // the job at work is an export

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitBar)
};
} // namespace brakka
