// The frame every VST/RTAS editor shares: the standard pieces it lays out (logo, colour button, credits), closing
// that forgets them and the editor's own controls, the colour scheme, and controls loaded from the host's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "CVGEditor.h"
#include "IShellProcess.h"
#include "audioeffectx.h"

namespace {

// The least an effect can be while still owning an editor: one program, four parameters and a
// render that does nothing.
class PlainEffect : public AudioEffectX {
public:
    PlainEffect() : AudioEffectX(nullptr, 1, 4) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Host controls by index: {default, value}; an index it lacks cannot be read.
class FakeProcess : public IShellProcess {
public:
    std::map<int32_t, std::pair<int32_t, int32_t>> controls;
    int32_t setControlValue(int32_t, int32_t) override { return 0; }
    int32_t getControlValue(int32_t index, int32_t* value) override {
        auto it = controls.find(index);
        // A missing index reports failure and leaves the caller's variable untouched.
        if (it == controls.end()) return -1;
        *value = it->second.second;
        return 0;
    }
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override {
        auto it = controls.find(index);
        if (it == controls.end()) return -1;
        *value = it->second.first;
        return 0;
    }
    int32_t touchControl(int32_t) override { return 0; }
    int32_t releaseControl(int32_t) override { return 0; }
    void runHostIdle() override {}
    int16_t useResourceFile() override { return 7; }
    void restoreResourceFile(int16_t) override {}
};

// No colour component occurs twice among the four entries, apart from the alpha, so an entry
// restored to the wrong place would show up. The last one is the text colour.
const CColor kDefaults[4] = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};

// A small editor built from the shared pieces. Its open brackets the layout between beginOpen and
// endOpen, and the frame has to exist before a piece is added to it. The order of the add calls is
// the order of the frame's views.
class TestEditor : public CVGEditor {
public:
    TestEditor(AudioEffect* fx, IShellProcess* process) : CVGEditor(fx, process, 200, 100, kDefaults) {}

    bool open(void* window) override {
        beginOpen(window);
        openFrame(window, CColor{255, 255, 255, 255});
        addLogo(CRect(5, 5, 195, 31), -1, "+ t e s t");
        knob = new VGGrommetKnob(CRect(5, 35, 71, 101), this, 2, palette, nullptr);
        // The frame owns the knob from here on; the member is only a way to reach it and must not
        // outlive the frame.
        frame->addView(knob);
        // Ties parameter 2 to this knob, which is what controlForParameter looks up later.
        showParameterOn(2, knob);
        addColourButton(CRect(180, 70, 197, 87), -8888, 1.0f);
        addBottomLabel(CRect(0, 90, 200, 100), -99, "credits");
        endOpen();
        return true;
    }
    void valueChanged(CDrawContext*, CControl*) override {}

    using CVGEditor::loadHostControl;
    using CVGEditor::showColourScheme;
    VGGrommetKnob* knob = nullptr;
    int forgets = 0;

private:
    // Reached through the base class when a frame goes. The knob has gone with its frame, so the
    // pointer is cleared here, and the count shows how many frames have been given up.
    void forgetControls() override {
        ++forgets;
        knob = nullptr;
    }
};

class VGEditorFrame : public ::testing::Test {
protected:
    PlainEffect fx;  // owns the editor
    FakeProcess process;
    // Built last because it takes the addresses of the two members above. The effect deletes it,
    // so the fixture must not.
    TestEditor* editor = new TestEditor(&fx, &process);
};

TEST_F(VGEditorFrame, LaysOutTheStandardPiecesInTheOrderTheyAreAdded) {
    ASSERT_TRUE(editor->open(nullptr));
    CFrame* frame = editor->getFrame();
    ASSERT_TRUE(frame);
    CRect size;
    frame->getViewSize(size);
    // The frame starts at the origin and takes the width and height given to the base constructor,
    // 200 by 100.
    EXPECT_EQ(size, CRect(0, 0, 200, 100));
    ASSERT_EQ(frame->getNbViews(), 4);
    EXPECT_EQ(frame->getView(0), editor->getLogo());
    EXPECT_EQ(frame->getView(1), editor->knob);
    EXPECT_EQ(frame->getView(2), editor->getColourButton());
    EXPECT_EQ(frame->getView(3), editor->getBottomLabel());
    EXPECT_STREQ(editor->getLogo()->getLabelText(), "+ t e s t");
    EXPECT_EQ(editor->getLogo()->getTag(), -1);
    EXPECT_EQ(editor->getColourButton()->getTag(), -8888);
    EXPECT_EQ(editor->getColourButton()->getValue(), 1.0f);
    EXPECT_STREQ(editor->getColourButton()->getLabelText(), "");
    EXPECT_STREQ(editor->getBottomLabel()->getLabelText(), "credits");
    EXPECT_EQ(editor->getBottomLabel()->getTag(), -99);
    editor->close();
}

TEST_F(VGEditorFrame, ClosingForgetsEveryPieceAndAnOpenOverAnOpenWindowReplacesIt) {
    ASSERT_TRUE(editor->open(nullptr));
    // Opened again with no close between. Four views afterwards, not eight, show that the second
    // layout went into a new frame.
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->forgets, 1) << "the first frame's controls went with it";
    EXPECT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getNbViews(), 4);
    editor->close();
    // One for the frame replaced by the second open and one for this close.
    EXPECT_EQ(editor->forgets, 2);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getLogo(), nullptr);
    EXPECT_EQ(editor->getColourButton(), nullptr);
    EXPECT_EQ(editor->getBottomLabel(), nullptr);
    EXPECT_EQ(editor->knob, nullptr);
    EXPECT_EQ(editor->controlForParameter(2), nullptr) << "no control shows a parameter while closed";
}

// Host-side changes find the control of a parameter by its index; every other index, however far out, has none.
TEST_F(VGEditorFrame, OnlyTheParametersShownHaveAControl) {
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->controlForParameter(2), editor->knob);
    // Covers both neighbours of the shown parameter, indices beyond the effect's four parameters,
    // negative ones and the two extremes of the type.
    for (VstInt32 index : {-1, 0, 1, 3, 31, 32, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(editor->controlForParameter(index), nullptr) << index;
    editor->close();
}

TEST_F(VGEditorFrame, TheSchemeRecoloursThreeEntriesAndReturnsToTheDefaults) {
    ASSERT_TRUE(editor->open(nullptr));
    std::srand(5);
    CColor expected[3];
    // Braces evaluate their entries from left to right, so the draws fall in the order red, green,
    // blue, three for each colour and nine in all. The remainder keeps a component within 0 to
    // 254.
    for (CColor& c : expected)
        c = CColor{uint8_t(std::rand() % 255), uint8_t(std::rand() % 255), uint8_t(std::rand() % 255), 255};
    // The same seed replays the same sequence, so the scheme must draw its colours in exactly the
    // order used above to match. An extra draw, or another order of components, would break the
    // comparison.
    std::srand(5);
    editor->showColourScheme(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(editor->getPalette()[i], expected[i]) << i;
    EXPECT_EQ(editor->getPalette()[3], kDefaults[3]) << "the text colour stays";
    editor->showColourScheme(false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(editor->getPalette()[i], kDefaults[i]) << i;
    editor->close();
}

TEST_F(VGEditorFrame, ControlsTakeTheHostControlsDefaultAndValue) {
    // Only control 2 is filled in; control 3 stays absent, so reading it fails in the last case
    // below.
    process.controls[2] = {INT32_MIN, INT32_MAX};  // default off (0), value on (1)
    ASSERT_TRUE(editor->open(nullptr));
    struct Case {
        const char* what;
        int32_t index;
        // When set, the control shows one minus the host's value: the default 0 becomes 1 and the
        // value 1 becomes 0.
        bool complement;
        float defaultValue, value;
    } cases[] = {
        {"as it is", 2, false, 0.0f, 1.0f},
        {"complemented", 2, true, 1.0f, 0.0f},
        {"a control the host cannot read stays", 3, false, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set afresh for each case to values that differ from 0 and 1, so a load that did nothing
        // could not pass for a successful one, and the unreadable control can be seen to leave
        // both alone.
        editor->knob->setDefaultValue(0.25f);
        editor->knob->setValue(0.75f);
        editor->loadHostControl(c.index, editor->knob, c.complement);
        EXPECT_EQ(editor->knob->getDefaultValue(), c.defaultValue);
        EXPECT_EQ(editor->knob->getValue(), c.value);
    }
    editor->loadHostControl(2, nullptr);  // no control: nothing to load into
    editor->close();
}

}  // namespace
