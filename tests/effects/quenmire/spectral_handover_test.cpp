// What a host sets reaches the spectral effects' engines at the next block, whole and in order: what it reads
// back right after a call is what it reads once a block has run; more calls than the engine can queue still
// leave it playing what the host set; a curve the engine computes for a call never replaces one the host wrote
// after that call; and a block that finds the program records in use plays on and takes the changes at the
// next block, while the host goes on reading what it set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <functional>
#include <string>
#include <vector>

#include "dehiss.h"
#include "quenmire.h"
#include "spectvsteffect.h"
#include "testsupport.h"

namespace {

using tamblor::test::Noise;

constexpr int kBins = 513;

// The effects with the program records' lock in reach, as the interface side holds it for a chunk or a name.
template <class Effect, uint32_t Step>
struct Lockable : tamblor::test::SpectVstEffect<Effect, Step> {
    using tamblor::test::SpectVstEffect<Effect, Step>::SpectVstEffect;
    void holdRecords() { this->programLock.lock(); }
    void releaseRecords() { this->programLock.unlock(); }
};
using Quenmire = Lockable<quenmire, 7>;
using Dehiss = Lockable<dehiss, 9>;

// What the host reads of every parameter: its value and its text.
template <class Fx>
std::vector<std::string> readBack(Fx& fx) {
    std::vector<std::string> out;
    for (int i = 0; i < 14; ++i) out.push_back(std::to_string(fx.getParameter(i)) + " " + fx.display(i));
    return out;
}

// Every parameter at a few values, and the switches in sequences: right after the calls the host reads what it
// reads once a block has taken them.
template <class Fx>
void readBackBeforeAndAfterABlock(const char* effect) {
    struct Case {
        std::vector<std::pair<int, float>> sets;
    };
    std::vector<Case> cases;
    for (int i = 2; i < 14; ++i)
        for (float v : {0.0f, 0.3f, 0.77f, 1.0f}) cases.push_back({{{i, v}}});
    cases.push_back({{{5, 1.0f}, {5, 0.3f}}});               // a learn switched on, then off
    cases.push_back({{{6, 1.0f}, {6, 1.0f}, {7, 0.2f}}});    // a switch set twice
    cases.push_back({{{4, 0.6f}, {13, 0.4f}, {11, 0.2f}}});  // a position, a rate, the sync off
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(effect) + " " + std::to_string(c.sets[0].first) + " " +
                     std::to_string(c.sets[0].second));
        Fx fx;
        fx.hops(3, 0.2f);
        for (auto [index, value] : c.sets) fx.setParameter(index, value);
        const auto before = readBack(fx);
        fx.settle();
        EXPECT_EQ(readBack(fx), before);
    }
}

TEST(SpectralHandOver, ReadBackBeforeAndAfterABlock) {
    readBackBeforeAndAfterABlock<Quenmire>("quenmire");
    readBackBeforeAndAfterABlock<Dehiss>("halvorn");
}

// Thousands of sets with no block between them (more than the engine queues): the engine then plays exactly
// what an instance given only the last values plays. The switches are edges and are left out.
template <class Fx>
void playsWhatTheHostSetAfterAFlood(const char* effect, const std::vector<int>& levels) {
    SCOPED_TRACE(effect);
    Fx flooded, plain;
    Noise n(17, 0.5f);
    for (int k = 0; k < 5000; ++k) flooded.setParameter(levels[size_t(k) % levels.size()], 0.5f + n.next());
    flooded.setProgram(2);
    std::vector<float> last;
    for (size_t i = 0; i < levels.size(); ++i) last.push_back(0.5f + 0.5f * n.next());
    plain.setProgram(2);
    for (size_t i = 0; i < levels.size(); ++i) {
        flooded.setParameter(levels[i], last[i]);
        plain.setParameter(levels[i], last[i]);
    }
    EXPECT_EQ(flooded.played(40, 0.3f), plain.played(40, 0.3f));
    EXPECT_EQ(readBack(flooded), readBack(plain));
}

TEST(SpectralHandOver, PlaysWhatTheHostSetAfterAFlood) {
    playsWhatTheHostSetAfterAFlood<Quenmire>("quenmire", {2, 3, 4, 7, 8, 9, 10, 11, 12, 13});
    playsWhatTheHostSetAfterAFlood<Dehiss>("halvorn", {2, 3, 4, 5, 9, 10, 11, 12, 13});
}

// A curve of 513 points falling from 1 (linear) or 0 dB.
std::vector<float> shaped(bool db, float depth) {
    std::vector<float> c(kBins);
    for (int i = 0; i < kBins; ++i) {
        const float dB = -depth * float(i) / 512.0f;
        c[size_t(i)] = db ? dB : std::pow(10.0f, dB / 20.0f);
    }
    return c;
}

// A preset chunk of an instance whose current program's curves are all shaped.
template <class Fx>
std::vector<uint8_t> shapedPreset(int curves) {
    Fx source;
    for (int k = 0; k < curves; ++k) {
        const auto c = shaped(curves == 8 && (k & 2), 6.0f + float(k));
        if constexpr (std::is_same_v<Fx, Quenmire>)
            source.writeProgramCurve(k, c.data());
        else
            source.writeCurve(k, c.data());
    }
    source.settle();
    void* data = nullptr;
    const VstInt32 size = source.getChunk(&data, true);
    return {static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size};
}

template <class Fx>
std::vector<std::vector<float>> curvesOf(Fx& fx, int curves) {
    std::vector<std::vector<float>> out;
    for (int k = 0; k < curves; ++k) {
        std::vector<float> c(kBins);
        if constexpr (std::is_same_v<Fx, Quenmire>)
            fx.readProgramCurve(k, c.data());
        else
            fx.readCurve(k, c.data());
        out.push_back(c);
    }
    return out;
}

// The curves the engine computes for a call (a learn started or finished, a reset) go into the program unless
// the host wrote that curve after the call: the same calls with no block between them end, curve for curve and
// in what plays, where they end with a block after each, as a host that calls between blocks has them. Each
// case: the calls, and which curves (in record order) end as the host wrote them, flat, learned or as loaded.
template <class Fx>
void hostWritesHaveTheLastWord(const char* effect, int curves, int learn, int reset) {
    enum Kind { kWritten, kFlat, kLearned, kLoaded };
    using Step = std::function<void(Fx&)>;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Kind> expect;  // per curve
    };
    const std::vector<uint8_t> chunk = shapedPreset<Fx>(curves);
    const auto written = shaped(false, 30.0f);
    const Step write = [&](Fx& fx) {
        if constexpr (std::is_same_v<Fx, Quenmire>)
            fx.writeProgramCurve(0, written.data());
        else
            fx.writeCurve(0, written.data());
    };
    const Step load = [&](Fx& fx) {
        std::vector<uint8_t> copy = chunk;
        fx.setChunk(copy.data(), VstInt32(copy.size()), true);
    };
    const Step resetOn = [&](Fx& fx) { fx.setParameter(reset, 1.0f); };
    const Step learnOn = [&](Fx& fx) { fx.setParameter(learn, 1.0f); };
    const Step learnOff = [&](Fx& fx) { fx.setParameter(learn, 0.0f); };
    const Step gather = [&](Fx& fx) { fx.hops(6, 0.3f); };
    // The morphing filter's calls act on the page of filter zero, curves 0..3; the compander's on both curves.
    const int page = curves == 8 ? 4 : curves;
    auto kinds = [&](Kind first, Kind restOfPage) {
        std::vector<Kind> k(size_t(curves), kLoaded);
        for (int i = 0; i < page; ++i) k[size_t(i)] = i == 0 ? first : restOfPage;
        return k;
    };
    std::vector<Case> cases = {
        {"a reset, then a curve written", {resetOn, write}, kinds(kWritten, kFlat)},
        {"a curve written, then a reset", {write, resetOn}, kinds(kFlat, kFlat)},
        {"a reset, then a preset chunk", {resetOn, load}, kinds(kLoaded, kLoaded)},
        {"a learn finished", {learnOn, gather, learnOff}, kinds(kLearned, kLearned)},
        {"a learn finished, then a preset chunk", {learnOn, gather, learnOff, load}, kinds(kLoaded, kLoaded)},
        {"a learn finished, then a curve written", {learnOn, gather, learnOff, write}, kinds(kWritten, kLearned)},
    };
    // The morphing filter flattens the page it learns into as the learn starts.
    if (curves == 8)
        cases.push_back({"a learn started, then a preset chunk", {learnOn, load}, kinds(kLoaded, kLoaded)});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(effect) + ": " + c.what);
        Fx fx, stepped;
        for (Fx* x : {&fx, &stepped}) {
            load(*x);
            x->settle();
        }
        const auto loaded = curvesOf(fx, curves);
        for (const Step& step : c.steps) {
            step(fx);
            step(stepped);
            stepped.settle();
        }
        fx.settle();
        const auto now = curvesOf(fx, curves);
        EXPECT_EQ(now, curvesOf(stepped, curves));
        for (int k = 0; k < curves; ++k) {
            SCOPED_TRACE(k);
            const std::vector<float> flat(kBins, (curves == 8 && (k & 2)) ? 0.0f : 1.0f);
            const auto& got = now[size_t(k)];
            switch (c.expect[size_t(k)]) {
            case kWritten: EXPECT_EQ(got, written); break;
            case kLoaded: EXPECT_EQ(got, loaded[size_t(k)]); break;
            case kFlat: EXPECT_EQ(got, flat); break;
            case kLearned:
                EXPECT_NE(got, loaded[size_t(k)]);
                EXPECT_NE(got, flat);
                break;
            }
        }
        EXPECT_EQ(fx.played(30, 0.3f, 4), stepped.played(30, 0.3f, 4));
    }
}

TEST(SpectralHandOver, HostWritesHaveTheLastWord) {
    hostWritesHaveTheLastWord<Quenmire>("quenmire", 8, quenmire::kLearn, quenmire::kReset);
    hostWritesHaveTheLastWord<Dehiss>("halvorn", 2, dehiss::kLearnAverage, dehiss::kReset);
}

// While the interface side holds the program records, blocks play on from the engine as it stands and the host
// reads what it set (a position the LFO would move stays where the host put it); the first block after takes
// every change, in order.
TEST(SpectralHandOver, ABlockThatFindsTheRecordsInUseTakesTheChangesNextTime) {
    {
        Quenmire fx, reference;
        for (Quenmire* q : {&fx, &reference}) q->setParameter(quenmire::kLfoRate, 0.5f);
        fx.hops(10, 0.3f);
        reference.hops(10, 0.3f);
        fx.holdRecords();
        fx.setParameter(quenmire::kDepth, 1.0f);
        fx.setParameter(quenmire::kFilterNumber, 0.3f);  // stops the LFO
        const float depthBefore = fx.depth;
        const auto whileHeld = fx.played(4, 0.3f, 2);
        EXPECT_EQ(whileHeld, reference.played(4, 0.3f, 2));  // as if nothing had been set yet
        EXPECT_EQ(fx.depth, depthBefore);
        EXPECT_EQ(fx.getParameter(quenmire::kFilterNumber), 0.3f);
        EXPECT_EQ(fx.getParameter(quenmire::kLfoRate), 0.0f);
        fx.releaseRecords();
        reference.setParameter(quenmire::kDepth, 1.0f);
        reference.setParameter(quenmire::kFilterNumber, 0.3f);
        EXPECT_EQ(fx.played(20, 0.3f, 3), reference.played(20, 0.3f, 3));
        EXPECT_EQ(fx.morph, 0.3f);
        EXPECT_EQ(fx.getParameter(quenmire::kFilterNumber), 0.3f);
    }
    {
        Dehiss fx, reference;
        fx.holdRecords();
        fx.setParameter(dehiss::kThreshold, 0.9f);
        fx.setProgram(0);
        const auto whileHeld = fx.played(4, 0.3f, 2);
        EXPECT_EQ(whileHeld, reference.played(4, 0.3f, 2));
        EXPECT_EQ(fx.getParameter(dehiss::kThreshold), 0.75f);  // program 0's
        fx.releaseRecords();
        reference.setParameter(dehiss::kThreshold, 0.9f);
        reference.setProgram(0);
        EXPECT_EQ(fx.played(20, 0.3f, 3), reference.played(20, 0.3f, 3));
    }
}

}  // namespace
