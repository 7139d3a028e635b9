#include "platform/ui/KeyboardCaret.h"

namespace platform::ui
{

namespace
{

class KeyboardEditorLook : public juce::LookAndFeel_V4
{
public:
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override
    {
        return new KeyboardCaret(keyFocusOwner);
    }
};

} // namespace

KeyboardCaret::KeyboardCaret(juce::Component* keyFocusOwner) : juce::CaretComponent(keyFocusOwner), owner(keyFocusOwner)
{
}

KeyboardCaret::~KeyboardCaret()
{
    blink.stopTimer();
}

std::unique_ptr<juce::LookAndFeel> KeyboardCaret::makeEditorLook()
{
    return std::make_unique<KeyboardEditorLook>();
}

bool KeyboardCaret::shouldBlink() const
{
    return owner == nullptr || (owner->hasKeyboardFocus(false) && !owner->isCurrentlyBlockedByAnotherModalComponent());
}

void KeyboardCaret::setCaretPosition(const juce::Rectangle<int>& characterArea)
{
    setBounds(characterArea.withWidth(2));
    const bool blinking = shouldBlink();
    setVisible(blinking);
    if (blinking)
        blink.startTimer(kBlinkMs);
    else
        blink.stopTimer();
    takeOverEditorTimer(false);
}

void KeyboardCaret::turn()
{
    if (!shouldBlink()) {
        setVisible(false);
        blink.stopTimer();
        return;
    }
    setVisible(!isVisible());
    takeOverEditorTimer(true);
}

int KeyboardCaret::nextTurnMs() const
{
    return blink.isTimerRunning() ? blink.getTimerInterval() : -1;
}

void KeyboardCaret::takeOverEditorTimer(bool runIt)
{
    // JUCE's editor restarts its timer on each move of the caret and each mouse release; its work (closing an undo
    // step once typing pauses, noting the focus) waits for the caret's next turn.
    auto* editorTimer = dynamic_cast<juce::Timer*>(getParentComponent());
    if (editorTimer == nullptr)
        return;
    editorTimer->stopTimer();
    if (runIt && shouldBlink())
        editorTimer->timerCallback();
}

} // namespace platform::ui
