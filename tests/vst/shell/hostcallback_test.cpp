// The host callback of the shell answers each request through the effect's own dispatcher.
#include <gtest/gtest.h>

#include "ShellHostCallback.h"

namespace {

// The recorder below is a plain function with no object of its own, so the call it receives is
// kept in this one global shared by the tests.
struct Seen {
    VstInt32 opcode = -1, index = -1;
    VstIntPtr value = -1;
    void* ptr = nullptr;
    float opt = -1;
    int calls = 0;
} seen;

VstIntPtr recordingDispatcher(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // The new record is built in full before it is assigned, so the old count is still there to be
    // raised by one.
    seen = Seen{opcode, index, value, ptr, opt, seen.calls + 1};
    return 1234;
}

TEST(ShellHostCallback, PassesRequestsUnchangedToTheEffectsDispatcher) {
    AEffect effect{};
    effect.dispatcher = &recordingDispatcher;
    int data = 0;
    EXPECT_EQ(shellHostCallback(&effect, 14, 3, 77, &data, 0.25f), 1234);
    EXPECT_EQ(seen.opcode, 14);
    EXPECT_EQ(seen.index, 3);
    EXPECT_EQ(seen.value, 77);
    EXPECT_EQ(seen.ptr, &data);
    EXPECT_EQ(seen.opt, 0.25f);
}

TEST(ShellHostCallback, AnswersZeroWithoutAnEffectAndNeverClosesIt) {
    // Clears the count left by calls in other tests, so that the zero at the end speaks for this
    // test alone.
    seen = Seen{};
    EXPECT_EQ(shellHostCallback(nullptr, 14, 0, 0, nullptr, 0), 0);
    AEffect effect{};
    EXPECT_EQ(shellHostCallback(&effect, 14, 0, 0, nullptr, 0), 0);  // no dispatcher yet
    effect.dispatcher = &recordingDispatcher;
    // In VST 2 this opcode is 1, the same number as effClose on the effect's side, so forwarding
    // it would ask the effect to close.
    EXPECT_EQ(shellHostCallback(&effect, audioMasterVersion, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(seen.calls, 0);
}

}  // namespace
