#pragma once
// The caret of the keyboard editor (the JUCE text editor that stands over a field while it is edited). It turns on
// and off twice a second and the main loop wakes only at those turns: each turn repaints the caret's own narrow
// area, and the editor's own housekeeping (its undo steps, which JUCE runs on a timer of its own every 350 ms for
// as long as the editor has the focus) is done at the caret's turns instead. JUCE's caret blinks at its own pace
// and leaves the editor's timer running. Main thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace platform::ui
{

class KeyboardCaret : public juce::CaretComponent
{
public:
    static constexpr int kBlinkMs = 500;

    /// The caret of the editor `keyFocusOwner` (null: always shown, for tests).
    explicit KeyboardCaret(juce::Component* keyFocusOwner);
    ~KeyboardCaret() override;

    /// The caret moves (the editor calls this on each move and change of focus): shown at once, the next turn a
    /// whole blink later; hidden and still while the editor has no focus.
    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;

    /// Turns the caret on or off now (its timer calls this at each turn; tests may too).
    void turn();
    /// Milliseconds from the last turn or move to the next turn; -1 while the caret does not blink (tests).
    int nextTurnMs() const;

    /// A look for the keyboard editor: JUCE's own, with this caret. Outlives every editor that uses it.
    static std::unique_ptr<juce::LookAndFeel> makeEditorLook();

private:
    bool shouldBlink() const;
    /// Stops the editor's own timer (the caret's parent, the editor's text holder); with `runIt`, does its work.
    void takeOverEditorTimer(bool runIt);

    struct Blink : juce::Timer {
        explicit Blink(KeyboardCaret& c) : caret(c) {}
        void timerCallback() override { caret.turn(); }
        KeyboardCaret& caret;
    };

    juce::Component* owner;
    Blink blink{*this};
};

} // namespace platform::ui
