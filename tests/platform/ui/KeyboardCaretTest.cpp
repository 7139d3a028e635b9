// The keyboard editor's caret: it turns on and off a blink apart and nothing else, moving shows it at once, the
// editor's own timer (a component and timer the caret lies in) is stopped and its work done at the caret's turns,
// also the timer of JUCE's own editor, and an editor without the focus keeps its caret hidden and still.
#include "platform/ui/KeyboardCaret.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::KeyboardCaret;

// Stands for JUCE's text holder: the caret's parent, with a timer of its own.
struct EditorTextHolder : juce::Component, juce::Timer {
    int runs = 0;
    void timerCallback() override { ++runs; }
};

KeyboardCaret* findCaret(juce::Component& c)
{
    if (auto* caret = dynamic_cast<KeyboardCaret*>(&c))
        return caret;
    for (auto* child : c.getChildren())
        if (auto* caret = findCaret(*child))
            return caret;
    return nullptr;
}

// JUCE's own editor holding "abc" with its caret at the end, drawn with this caret's look.
struct LookedEditor {
    std::unique_ptr<juce::LookAndFeel> look = KeyboardCaret::makeEditorLook();
    juce::TextEditor editor;
    LookedEditor()
    {
        editor.setBounds(0, 0, 200, 40);
        editor.setLookAndFeel(look.get());
        editor.setText("abc", false);
        editor.moveCaretToEnd();
    }
    ~LookedEditor() { editor.setLookAndFeel(nullptr); }
};

TEST(KeyboardCaret, TurnsOnlyABlinkApartAndDoesTheEditorsTimedWorkAtItsTurns)
{
    EditorTextHolder holder;
    holder.setBounds(0, 0, 200, 40);
    KeyboardCaret caret(nullptr);
    holder.addChildComponent(caret);
    // The editor restarts its own timer as the caret moves; the caret stops it.
    holder.startTimer(350);
    caret.setCaretPosition({20, 5, 9, 30});
    EXPECT_TRUE(caret.isVisible());
    EXPECT_EQ(caret.getBounds(), juce::Rectangle<int>(20, 5, 2, 30));
    EXPECT_EQ(caret.nextTurnMs(), KeyboardCaret::kBlinkMs);
    EXPECT_FALSE(holder.isTimerRunning());
    EXPECT_EQ(holder.runs, 0);

    for (int turn = 1; turn <= 3; ++turn) {
        caret.turn();
        EXPECT_EQ(caret.isVisible(), turn % 2 == 0) << "turn " << turn;
        EXPECT_EQ(caret.nextTurnMs(), KeyboardCaret::kBlinkMs) << "the next wake is the next turn";
        EXPECT_EQ(holder.runs, turn) << "the editor's work once a turn";
        EXPECT_FALSE(holder.isTimerRunning());
    }
    // A move while hidden shows the caret at once, a whole blink before it turns again.
    ASSERT_FALSE(caret.isVisible());
    caret.setCaretPosition({40, 5, 9, 30});
    EXPECT_TRUE(caret.isVisible());
    EXPECT_EQ(caret.getX(), 40);
    EXPECT_EQ(caret.nextTurnMs(), KeyboardCaret::kBlinkMs);
}

TEST(KeyboardCaret, TheEditorsLookGivesThisCaretWhichStaysHiddenAndStillWithoutTheFocus)
{
    LookedEditor looked;
    KeyboardCaret* caret = findCaret(looked.editor);
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->isVisible());
    EXPECT_EQ(caret->nextTurnMs(), -1);
    caret->turn();
    EXPECT_FALSE(caret->isVisible());
    EXPECT_EQ(caret->nextTurnMs(), -1);
}

// JUCE's own editor, with this caret: the caret lies in the editor's text holder, whose timer is the one JUCE
// restarts (a mouse release restarts it, then moves the caret), and the caret stops it again. Should a JUCE update
// put the caret or that timer elsewhere, this fails, rather than the caret silently leaving the timer running.
TEST(KeyboardCaret, StopsTheTimerThatJucesOwnEditorRestarts)
{
    LookedEditor looked;
    juce::TextEditor& editor = looked.editor;
    KeyboardCaret* caret = findCaret(editor);
    ASSERT_NE(caret, nullptr);
    auto* holderTimer = dynamic_cast<juce::Timer*>(caret->getParentComponent());
    ASSERT_NE(holderTimer, nullptr) << "the caret's parent (JUCE's text holder) is no longer the editor's timer";
    EXPECT_FALSE(holderTimer->isTimerRunning());

    // A click at the start of the text (its first line), released.
    const juce::Point<float> at(1.0f, 8.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent release(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f,
                                   0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now, at, now, 1, false);
    editor.mouseUp(release);
    EXPECT_EQ(editor.getCaretPosition(), 0) << "JUCE moved the caret to the click";
    EXPECT_EQ(findCaret(editor), caret);
    EXPECT_FALSE(holderTimer->isTimerRunning()) << "JUCE restarted its editor's timer and the caret left it running";
}

} // namespace
