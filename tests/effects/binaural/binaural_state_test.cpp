// The binaural effect's saved state: its program and bank chunks, and the program bracket through which hosts
// restore a program parameter by parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "binaural.h"

namespace {

std::vector<unsigned char> chunkOf(binaural& fx, bool preset) {
    void* data = nullptr;
    const VstInt32 n = fx.getChunk(&data, preset);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return n > 0 && data ? std::vector<unsigned char>(bytes, bytes + n) : std::vector<unsigned char>();
}

std::vector<float> parameters(binaural& fx) {
    std::vector<float> v;
    for (VstInt32 i = 0; i < binaural::kNumParams; ++i) v.push_back(fx.getParameter(i));
    return v;
}

// What the effect plays: the live fields the engine reads.
struct Live {
    float azimuth, lfoSpeed, lfoPosition, gain;
    int32_t lfoDivide, filterSet;
    std::vector<float> times, values;
    bool operator==(const Live&) const = default;
};
Live live(const binaural& fx) {
    return {fx.azimuth,
            fx.lfoSpeed,
            fx.lfoPosition,
            fx.gain,
            fx.lfoDivide,
            fx.filterSet,
            std::vector<float>(fx.pointTime, fx.pointTime + 8),
            std::vector<float>(fx.pointValue, fx.pointValue + 8)};
}

void setWord(std::vector<unsigned char>& chunk, size_t word, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) chunk[4 * word + size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

// Settings in an order of a user's own, where each interaction matters: the angle after a running LFO, the
// position after the points, a running LFO.
const std::vector<std::vector<std::pair<VstInt32, float>>> kSessions = {
    // clang-format off
    {{binaural::kLfoSpeed, 0.9f}, {binaural::kGain, 0.3f}, {binaural::kAngle, 0.75f}},
    {{binaural::kPointValue1 + 2, 0.9f}, {binaural::kLfoPosition, 0.37f}, {binaural::kPointValue1 + 3, 0.1f}},
    {{binaural::kPointTime1 + 3, 0.2f}, {binaural::kLfoPosition, 0.3f}, {binaural::kLfoSpeed, 0.8f},
     {binaural::kLfoDivide, 0.4f}, {binaural::kFilterNumber, 1.0f}},
    {{binaural::kLfoTempo, 1.0f}, {binaural::kLfoSpeed, 0.2f}, {binaural::kPointValue1, 0.6f}},
    // clang-format on
};

TEST(BinauralState, ChunksGiveBackWhatPlayed) {
    for (size_t s = 0; s < kSessions.size(); ++s)
        for (bool preset : {true, false}) {
            SCOPED_TRACE("session " + std::to_string(s) + (preset ? ", program chunk" : ", bank chunk"));
            binaural a{nullptr}, b{nullptr};
            for (const auto& [index, value] : kSessions[s]) a.setParameter(index, value);
            std::vector<unsigned char> chunk = chunkOf(a, preset);
            ASSERT_EQ(chunk.size(), preset ? 120u : 964u);  // one program record; eight and the program index
            ASSERT_EQ(b.setChunk(chunk.data(), VstInt32(chunk.size()), preset), 1);
            EXPECT_TRUE(live(b) == live(a));
            EXPECT_EQ(parameters(b), parameters(a));
            EXPECT_EQ(chunkOf(b, preset), chunk);
        }
}

TEST(BinauralState, ChunkLayoutIsLittleEndianWordsThenTheName) {
    binaural fx{nullptr};
    fx.setParameter(binaural::kAngle, 0.75f);
    char name[] = "Hall";
    fx.setProgramName(name);
    const std::vector<unsigned char> c = chunkOf(fx, true);
    ASSERT_EQ(c.size(), 120u);
    const unsigned char kWord0[4] = {0x00, 0x00, 0x40, 0x3F};   // 0.75
    const unsigned char kWord23[4] = {0x00, 0x00, 0xB4, 0x42};  // 90 degrees
    EXPECT_EQ(std::memcmp(c.data(), kWord0, 4), 0);
    EXPECT_EQ(std::memcmp(c.data() + 92, kWord23, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data()) + 96), "Hall");
    fx.setProgram(5);
    const std::vector<unsigned char> bank = chunkOf(fx, false);
    ASSERT_EQ(bank.size(), 964u);
    EXPECT_EQ(std::vector<unsigned char>(bank.begin(), bank.begin() + 120), c);
    const unsigned char kIndex[4] = {5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bank.data() + 960, kIndex, 4), 0);
}

TEST(BinauralState, BadChunksAreRefusedAndChangeNothing) {
    binaural model{nullptr};
    const std::vector<unsigned char> program = chunkOf(model, true), bank = chunkOf(model, false);
    struct Case {
        const char* name;
        bool preset;
        std::function<void(std::vector<unsigned char>&)> damage;
    } cases[] = {
        {"one byte short", true, [](auto& c) { c.pop_back(); }},
        {"one byte long", false, [](auto& c) { c.push_back(0); }},
        {"empty", true, [](auto& c) { c.clear(); }},
        {"a NaN gain", true, [](auto& c) { setWord(c, 6, NAN); }},
        {"a parameter above 1", true, [](auto& c) { setWord(c, 4, 1.5f); }},
        {"a negative point value", false, [](auto& c) { setWord(c, 30 * 3 + 15, -0.1f); }},
        {"point times out of order", true, [](auto& c) { setWord(c, 9, 0.05f); }},
        {"a point time at the end", true, [](auto& c) { setWord(c, 13, 1.0f); }},
        {"an infinite angle", true, [](auto& c) { setWord(c, 23, INFINITY); }},
        {"an angle past a half turn", true, [](auto& c) { setWord(c, 23, 181.0f); }},
        {"a name without its end", true, [](auto& c) { std::memset(c.data() + 96, 'x', 24); }},
        {"a program index past the bank", false, [](auto& c) { c[960] = 8; }},
        {"a negative program index", false, [](auto& c) { std::memset(c.data() + 960, 0xFF, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        binaural fx{nullptr};
        fx.setParameter(binaural::kLfoSpeed, 0.8f);
        fx.setProgram(2);
        fx.setParameter(binaural::kAngle, 0.6f);
        const Live before = live(fx);
        const std::vector<unsigned char> program0 = chunkOf(fx, true), bank0 = chunkOf(fx, false);
        std::vector<unsigned char> damaged = c.preset ? program : bank;
        c.damage(damaged);
        EXPECT_EQ(fx.setChunk(damaged.empty() ? nullptr : damaged.data(), VstInt32(damaged.size()), c.preset), 0);
        EXPECT_TRUE(live(fx) == before);
        EXPECT_EQ(chunkOf(fx, true), program0);
        EXPECT_EQ(chunkOf(fx, false), bank0);
    }
}

// A host restoring a program by its parameters in index order, as hosts without chunks do.
void restoreByParameters(binaural& fx, const std::vector<float>& values, bool bracket) {
    if (bracket) fx.beginSetProgram();
    for (VstInt32 i = 0; i < VstInt32(values.size()); ++i) fx.setParameter(i, values[size_t(i)]);
    if (bracket) fx.endSetProgram();
}

TEST(BinauralState, TheProgramBracketAppliesParametersInTheProgramsOrder) {
    for (size_t s = 0; s < kSessions.size(); ++s) {
        SCOPED_TRACE("session " + std::to_string(s));
        binaural a{nullptr}, b{nullptr};
        for (const auto& [index, value] : kSessions[s]) a.setParameter(index, value);
        restoreByParameters(b, parameters(a), true);
        const Live la = live(a), lb = live(b);
        EXPECT_NEAR(lb.azimuth, la.azimuth, 1e-3);
        EXPECT_EQ(lb.lfoSpeed, la.lfoSpeed);
        EXPECT_EQ(lb.lfoPosition, la.lfoPosition);
        EXPECT_NEAR(lb.gain, la.gain, 1e-6);
        EXPECT_EQ(lb.times, la.times);
        EXPECT_EQ(lb.values, la.values);
    }
    // The defaults given back the same way start the effect straight ahead, as a new effect does.
    binaural fresh{nullptr}, restored{nullptr};
    restored.setParameter(binaural::kAngle, 0.1f);
    restoreByParameters(restored, parameters(fresh), true);
    EXPECT_EQ(restored.azimuth, 0.0f);
    EXPECT_EQ(restored.lfoSpeed, 0.0f);
}

TEST(BinauralState, OutsideTheBracketTheSpeedAndPositionStillTakeTheAngle) {
    binaural fx{nullptr};
    fx.setParameter(binaural::kAngle, 0.75f);
    EXPECT_EQ(fx.azimuth, 90.0f);
    // Written one by one with no bracket, the speed and the position move the angle to the envelope.
    restoreByParameters(fx, parameters(fx), false);
    EXPECT_EQ(fx.azimuth, -180.0f);
    fx.setParameter(binaural::kAngle, 0.75f);
    fx.setParameter(binaural::kLfoSpeed, 0.5f);
    EXPECT_EQ(fx.azimuth, -180.0f);
}

TEST(BinauralState, ABracketRoundAProgramChangeAloneChangesNothingMore) {
    binaural fx{nullptr};
    fx.setProgram(4);
    fx.setParameter(binaural::kLfoPosition, 0.4f);  // an angle from the envelope, kept exactly
    const float angle = fx.azimuth;
    fx.setProgram(0);
    fx.beginSetProgram();
    fx.setProgram(4);
    fx.endSetProgram();
    EXPECT_EQ(fx.azimuth, angle);
}

TEST(BinauralState, AProgramRemembersThatItsLfoWasStopped) {
    binaural fx{nullptr};
    fx.setParameter(binaural::kLfoSpeed, 0.9f);
    fx.setParameter(binaural::kAngle, 0.25f);  // stops the LFO
    fx.setProgram(1);
    fx.setProgram(0);
    EXPECT_EQ(fx.lfoSpeed, 0.0f);
    EXPECT_EQ(fx.azimuth, -90.0f);
}

// ---- whatever the effect holds, its own chunk loads again

// Envelope point times 1 to 8 as a host might hand them over.
struct TimesCase {
    const char* name;
    float times[8];
    bool inOrder;  // a rising envelope with room between its points, which every form keeps as given
};
const TimesCase kTimesCases[] = {
    // clang-format off
    {"points 3 to 5 equal",  {0, 1.0f / 7, 0.2f, 0.2f, 0.2f, 5.0f / 7, 6.0f / 7, 1}, false},
    {"all equal",            {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, false},
    {"descending",           {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0}, false},
    {"all at 0",             {0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"all at 1",             {1, 1, 1, 1, 1, 1, 1, 1}, false},
    {"closer than the gap",  {0, 0.5f, 0.5004f, 0.5008f, 0.5012f, 0.5016f, 0.502f, 1}, false},
    {"each past the next",   {0, 0.9f, 0.91f, 0.92f, 0.93f, 0.94f, 0.95f, 1}, true},
    {"rising",               {0, 0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 1}, true},
    // clang-format on
};

std::vector<float> defaultsWithTimes(const float (&times)[8]) {
    binaural fresh{nullptr};
    std::vector<float> v = parameters(fresh);
    for (int k = 0; k < 8; ++k) v[size_t(binaural::kPointTime1 + k)] = times[k];
    return v;
}

// The ways a host gives a saved program back.
enum class Restore { Chunk, Bracket, InIndexOrder, InReverse };
const std::pair<Restore, const char*> kRestores[] = {{Restore::Chunk, "program chunk"},
                                                     {Restore::Bracket, "parameters in a bracket"},
                                                     {Restore::InIndexOrder, "parameters in index order"},
                                                     {Restore::InReverse, "parameters in reverse order"}};

void restore(binaural& fx, Restore how, const float (&times)[8]) {
    const std::vector<float> values = defaultsWithTimes(times);
    switch (how) {
    case Restore::Chunk: {
        binaural source{nullptr};
        std::vector<unsigned char> chunk = chunkOf(source, true);
        for (int k = 0; k < 8; ++k) setWord(chunk, size_t(7 + k), times[k]);
        fx.setChunk(chunk.data(), VstInt32(chunk.size()), true);  // refused when the times do not rise
        return;
    }
    case Restore::Bracket: restoreByParameters(fx, values, true); return;
    case Restore::InIndexOrder: restoreByParameters(fx, values, false); return;
    case Restore::InReverse:
        for (VstInt32 i = VstInt32(values.size()) - 1; i >= 0; --i) fx.setParameter(i, values[size_t(i)]);
        return;
    }
}

// The effect's own program and bank chunks load into a new effect, which gives back the same bytes.
void expectOwnChunksReload(binaural& fx) {
    for (bool preset : {true, false}) {
        SCOPED_TRACE(preset ? "program chunk" : "bank chunk");
        const std::vector<unsigned char> saved = chunkOf(fx, preset);
        binaural again{nullptr};
        ASSERT_EQ(again.setChunk(const_cast<unsigned char*>(saved.data()), VstInt32(saved.size()), preset), 1);
        EXPECT_EQ(chunkOf(again, preset), saved);
    }
}

void expectTimesRise(const binaural& fx) {
    EXPECT_EQ(fx.pointTime[0], 0.0f);
    EXPECT_EQ(fx.pointTime[7], 1.0f);
    for (int k = 1; k < 8; ++k) EXPECT_GT(fx.pointTime[k], fx.pointTime[k - 1]) << "point " << k + 1;
}

TEST(BinauralState, EveryRestoredEnvelopeSavesAChunkThatLoadsAgain) {
    for (const TimesCase& c : kTimesCases)
        for (const auto& [how, form] : kRestores) {
            SCOPED_TRACE(std::string(c.name) + " through " + form);
            binaural fx{nullptr};
            restore(fx, how, c.times);
            expectTimesRise(fx);
            expectOwnChunksReload(fx);
            if (c.inOrder && (how == Restore::Chunk || how == Restore::Bracket)) {
                EXPECT_EQ(std::vector<float>(fx.pointTime, fx.pointTime + 8), std::vector<float>(c.times, c.times + 8));
            }
        }
}

TEST(BinauralState, TheBracketPutsEqualTimesInOrderAGapApart) {
    binaural fx{nullptr};
    restore(fx, Restore::Bracket, kTimesCases[0].times);
    EXPECT_FLOAT_EQ(fx.pointTime[2], 0.199f);
    EXPECT_FLOAT_EQ(fx.pointTime[3], 0.2f);
    EXPECT_FLOAT_EQ(fx.pointTime[4], 0.201f);
    EXPECT_FLOAT_EQ(fx.pointTime[5], 5.0f / 7.0f);
}

// A chunk may hold points closer together than a parameter set leaves them; moving one of them then keeps
// the envelope rising.
TEST(BinauralState, APointBetweenCloseNeighboursStaysBetweenThem) {
    for (float x : {0.0f, 1.0f})
        for (int k = 2; k < 6; ++k) {
            SCOPED_TRACE("point " + std::to_string(k + 1) + " set to " + std::to_string(x));
            binaural fx{nullptr};
            restore(fx, Restore::Chunk, kTimesCases[5].times);
            ASSERT_EQ(fx.pointTime[k], kTimesCases[5].times[k]);
            fx.setParameter(binaural::kPointTime1 + k, x);
            EXPECT_EQ(fx.pointTime[k], kTimesCases[5].times[k]);
            expectTimesRise(fx);
            expectOwnChunksReload(fx);
        }
}

// What a bracket has gathered plays and is saved only at its end; a host that leaves the program in between
// finds the values kept in that program's record.
TEST(BinauralState, ABracketsValuesAreSavedOnlyOnceInOrder) {
    binaural fx{nullptr};
    const std::vector<unsigned char> before = chunkOf(fx, true);
    fx.beginSetProgram();
    for (int k = 0; k < 8; ++k) fx.setParameter(binaural::kPointTime1 + k, kTimesCases[0].times[k]);
    EXPECT_EQ(chunkOf(fx, true), before);
    fx.setProgram(3);
    fx.endSetProgram();
    fx.setProgram(0);
    EXPECT_FLOAT_EQ(fx.pointTime[3], 0.2f);
    expectTimesRise(fx);
    expectOwnChunksReload(fx);
}

// The LFO runs up to a block past the end of its time axis before it wraps: stopped there, by the angle or
// by the speed, the position parameter and the saved program stay within range.
TEST(BinauralState, AnLfoStoppedPastItsEndSavesAChunkThatLoads) {
    for (VstInt32 stop : {VstInt32(binaural::kAngle), VstInt32(binaural::kLfoSpeed)})
        for (float speed : {1.0f, 0.0f}) {
            SCOPED_TRACE(std::string(speed > 0.5f ? "forward" : "backward") + ", stopped by parameter " +
                         std::to_string(stop));
            binaural fx{nullptr};
            fx.setParameter(binaural::kLfoPosition, 0.5f);
            fx.setParameter(binaural::kLfoSpeed, speed);
            int blocks = 0;
            while (fx.lfoPosition >= 0.0f && fx.lfoPosition <= 1.0f && blocks < 1000) {
                fx.updatePosition();
                ++blocks;
            }
            ASSERT_LT(blocks, 1000) << "the LFO never went past an end";
            const float position = fx.getParameter(binaural::kLfoPosition);
            EXPECT_TRUE(position >= 0.0f && position <= 1.0f) << position;
            fx.setParameter(stop, 0.5f);
            expectOwnChunksReload(fx);
        }
}

}  // namespace
