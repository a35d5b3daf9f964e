// Editors: registration with the effect, ownership, the host's editor requests and the frame hooks.
#include <gtest/gtest.h>

#include "aeffguieditor.h"
#include "audioeffectx.h"

namespace {

// The smallest effect that can carry an editor. It has no host callback, so these tests run
// without a host behind them.
struct Fx : AudioEffectX {
    Fx() : AudioEffectX(nullptr, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

int gEditorsDeleted = 0;

// The base constructor registers the editor with the effect, which then owns it: create it with
// new and do not delete it. The rectangle is filled here so that effEditGetRect has a size to
// report before the window opens.
struct Editor : AEffGUIEditor {
    explicit Editor(AudioEffect* e) : AEffGUIEditor(e) {
        rect.right = 435;
        rect.bottom = 330;
    }
    ~Editor() override { ++gEditorsDeleted; }
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        // Any non-null address will do, because the hooks in kOps never look inside the frame. A
        // null frame means there is nothing to idle, draw or release.
        frame = reinterpret_cast<CFrame*>(&fakeFrame);
        return true;
    }
    void close() override {
        // Clearing the frame here tells the base that nothing is left to release, so a closed
        // editor does not trigger the release hook.
        frame = nullptr;
        AEffGUIEditor::close();
    }
    int fakeFrame = 0;
};

struct Calls {
    int idle = 0, draw = 0, mouse = 0, release = 0;
    VstInt32 x = 0, y = 0;
} gCalls;

// The entries are matched by position: idle, draw, mouse, release. Lambdas without captures
// convert to plain function pointers, which is why they report through the global gCalls. The 1
// from the mouse hook comes back as the dispatcher's answer.
const AEffGUIFrameOps kOps = {
    [](CFrame*) { ++gCalls.idle; },
    [](CFrame*, ERect*) { ++gCalls.draw; },
    [](CFrame*, VstInt32 x, VstInt32 y) {
        ++gCalls.mouse;
        gCalls.x = x;
        gCalls.y = y;
        return VstInt32(1);
    },
    [](CFrame*) { ++gCalls.release; },
};

}  // namespace

TEST(Vst2Editor, RegistersWithItsEffectWhichOwnsIt) {
    gEditorsDeleted = 0;
    {
        Fx fx;
        EXPECT_FALSE(fx.getAeffect()->flags & effFlagsHasEditor);
        auto* ed = new Editor(&fx);
        EXPECT_EQ(fx.getEditor(), ed);
        EXPECT_TRUE(fx.getAeffect()->flags & effFlagsHasEditor);
        EXPECT_EQ(ed->getEffect(), &fx);
    }
    EXPECT_EQ(gEditorsDeleted, 1);
}

TEST(Vst2Editor, HostRequestsReachTheEditor) {
    // The hooks are global, not tied to an editor, so the test removes them again at its end.
    AEffGUIEditorSetFrameOps(&kOps);
    gCalls = {};
    Fx fx;
    auto* ed = new Editor(&fx);
    AEffect* e = fx.getAeffect();
    ERect* r = nullptr;
    EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &r, 0), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, 435);
    EXPECT_EQ(r->bottom, 330);
    int window = 0;
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(gCalls.idle, 0);  // no frame before open
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, &window, 0), 1);
    EXPECT_EQ(ed->getSystemWindow(), &window);
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
    e->dispatcher(e, effEditDraw, 0, 0, r, 0);
    EXPECT_EQ(e->dispatcher(e, effEditMouse, 12, 34, nullptr, 0), 1);
    ed->doIdleStuff();
    // One call came through effEditIdle and one from doIdleStuff directly. The request made before
    // opening is not counted.
    EXPECT_EQ(gCalls.idle, 2);
    EXPECT_EQ(gCalls.draw, 1);
    EXPECT_EQ(gCalls.mouse, 1);
    EXPECT_EQ(gCalls.x, 12);
    EXPECT_EQ(gCalls.y, 34);
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
    EXPECT_EQ(ed->getFrame(), nullptr);
    EXPECT_EQ(gCalls.release, 0);
    AEffGUIEditorSetFrameOps(nullptr);
}

TEST(Vst2Editor, AFrameStillOpenGoesWithTheEditor) {
    AEffGUIEditorSetFrameOps(&kOps);
    gCalls = {};
    {
        Fx fx;
        auto* ed = new Editor(&fx);
        int window = 0;
        ed->open(&window);
    }
    // The editor was opened but never closed, so its frame is released when the effect deletes it.
    // The hooks must stay installed until the scope has ended, or this release would go unnoticed.
    EXPECT_EQ(gCalls.release, 1);
    AEffGUIEditorSetFrameOps(nullptr);
}

// Without an editor, asking for the rectangle or opening the window is answered with 0, while
// close and idle just have to return without harm.
TEST(Vst2Editor, NoEditorNoAnswers) {
    Fx fx;
    AEffect* e = fx.getAeffect();
    ERect* r = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &r, 0), 0);
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0), 0);
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
}
