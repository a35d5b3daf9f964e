// A module whose knobs drag finer with Shift.
#include "vgtestkit.h"

// Stands at file scope because the choice holds for the whole module; knob_test.cpp expects
// Command, so the two cannot share one build.
TAMBLOR_VG_FINE_DRAG_MODIFIER(kShift)

using namespace vgtest;

TEST(VGKnobShiftBuild, ShiftIsTheFineDragModifier) {
    EXPECT_EQ(vgFineDragModifier(), long(kShift));
    // Twenty pixels add 20 / 66, about 0.303, at normal speed and 20 / 330, about 0.061, with
    // Shift.
    struct {
        const char* script;
        float expected;
    } cases[] = {
        {"press 43 43 shift\nmove 43 23 shift\nrelease 43 23 shift", 0.5f + 20.f / 330},
        {"press 43 43 command\nmove 43 23 command\nrelease 43 23 command", 0.5f + 20.f / 66},
        {"press 43 43\nmove 43 33\nmove 43 33 shift\nmove 43 23 shift\nrelease 43 23", 0.5f + 10.f / 66 + 10.f / 330},
    };
    for (auto& k : cases) {
        Kit kit;
        auto* knob = kit.add(new VGGrommetKnob(CRect(10, 10, 76, 76), &kit.listener, 3, kit.palette, nullptr));
        knob->setValue(0.5f);
        kit.play(k.script);
        EXPECT_NEAR(knob->getValue(), k.expected, 1e-5) << k.script;
    }
}
