// A state that is refused leaves the instance as it was: what it saves after the refusal is, byte for byte,
// what it saved before, in every bundle and every format (VST program and bank files, the RTAS controls
// chunk, the AudioUnit class info). The refusals are the plug-in's own (a chunk it will not read) and the
// host's (another plug-in's state, damaged values).
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auhost.h"
#include "bundleinstance.h"
#include "fxstate.h"
#include "rtascommands.h"
#include "rtasplugin.h"
#include "testsupport.h"
#include "vst2plugin.h"

namespace tamblor::test {
namespace {

constexpr size_t kProgramHeader = 56, kBankHeader = 156;  // through the name; through the reserved bytes

void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xff);
}
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

// Where a state saved after a refusal first differs from the one saved before, with the bytes around it
// printed: empty when they are the same.
template <class Bytes>
std::string difference(const Bytes& after, const Bytes& before) {
    if (after == before) return "";
    size_t at = 0;
    while (at < after.size() && at < before.size() && after[at] == before[at]) ++at;
    auto around = [&](const Bytes& b) {
        std::string text;
        for (size_t i = at < 8 ? 0 : at - 8; i < std::min(b.size(), at + 24); ++i) {
            const unsigned char c = static_cast<unsigned char>(b[i]);
            char one[8];
            std::snprintf(one, sizeof one, c >= 0x20 && c < 0x7f ? "%c" : "<%02x>", c);
            text += one;
        }
        return text;
    };
    return "byte " + std::to_string(at) + " of " + std::to_string(after.size()) + " (before " +
           std::to_string(before.size()) + "): now '" + around(after) + "', was '" + around(before) + "'";
}

// A chunk file image with its chunk replaced and its sizes made to agree: the host passes it on whole, and
// only the plug-in can refuse it.
std::string withChunk(const std::string& image, size_t header, const std::string& chunk) {
    std::string out = image.substr(0, header);
    out.append(4, '\0');
    put32(out, header, uint32_t(chunk.size()));
    out += chunk;
    put32(out, 4, uint32_t(out.size() - 8));
    return out;
}

// The last program current (not the one an instance starts on), one parameter off its default, and the
// programs as the plug-in names them: ours keep "Init" and show "Init 8", and a refused .fxp left the name
// as shown.
void vstFiles(const BundleFormat& b) {
    std::string error;
    auto p = host::Vst2Plugin::load(b.path, error);
    ASSERT_TRUE(p) << error;
    p->open();
    p->setSampleRate(44100);
    p->setBlockSize(512);
    p->setProgram(p->numPrograms() - 1);
    p->setParam(std::min<VstInt32>(2, p->numParams() - 1), 0.3f);
    std::string program, bank;
    ASSERT_TRUE(host::saveFxState(*p, false, program, error) && host::saveFxState(*p, true, bank, error)) << error;
    const VstInt32 current = p->program();

    std::map<std::string, std::string> refused;
    std::string other = program;
    put32(other, 16, get32(other, 16) ^ 0x01000000u);
    refused["another plug-in's program"] = other;
    if (p->programsAreChunks()) {
        const std::string programChunk = program.substr(kProgramHeader + 4), bankChunk = bank.substr(kBankHeader + 4);
        refused["an empty program chunk"] = withChunk(program, kProgramHeader, "");
        refused["half a program chunk"] =
            withChunk(program, kProgramHeader, programChunk.substr(0, programChunk.size() / 2));
        refused["an empty bank chunk"] = withChunk(bank, kBankHeader, "");
        refused["half a bank chunk"] = withChunk(bank, kBankHeader, bankChunk.substr(0, bankChunk.size() / 2));
    } else {
        const float nan = std::nanf("");
        uint32_t bits;
        std::memcpy(&bits, &nan, 4);
        std::string damagedProgram = program, damagedBank = bank;
        put32(damagedProgram, kProgramHeader, bits);
        put32(damagedBank, kBankHeader + kProgramHeader, bits);
        refused["a program value that is no number"] = damagedProgram;
        refused["a bank value that is no number"] = damagedBank;
    }
    for (const auto& [what, image] : refused) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(host::loadFxState(*p, image, error));
        std::string programAfter, bankAfter;
        ASSERT_TRUE(host::saveFxState(*p, false, programAfter, error) && host::saveFxState(*p, true, bankAfter, error))
            << error;
        EXPECT_EQ(p->program(), current);
        EXPECT_EQ(difference(programAfter, program), "") << "the program";
        EXPECT_EQ(difference(bankAfter, bank), "") << "the bank";
    }
    // And what it saved loads again to the same bytes.
    ASSERT_TRUE(host::loadFxState(*p, program, error)) << error;
    std::string again;
    ASSERT_TRUE(host::saveFxState(*p, false, again, error)) << error;
    EXPECT_EQ(difference(again, program), "");
}

void rtasControlsChunk(const BundleFormat& b) {
    std::string error;
    auto p = host::rtasOpenProcess(b.path, -1, 2, 44100, error);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(p->setControl(2, 1 << 29), 0);
    std::vector<uint8_t> saved;
    ASSERT_EQ(p->saveState(saved), 0);
    ASSERT_GT(saved.size(), 64u);
    std::map<std::string, std::vector<uint8_t>> refused;
    refused["empty"] = {};
    refused["half"] = std::vector<uint8_t>(saved.begin(), saved.begin() + long(saved.size() / 2));
    refused["one byte too many"] = saved;
    refused["one byte too many"].push_back(0);
    refused["another product's"] = saved;
    refused["another product's"][11] ^= 0x20;
    refused["a control it does not have, last"] = saved;
    refused["a control it does not have, last"][saved.size() - 8] ^= 0x40;
    for (const auto& [what, data] : refused) {
        SCOPED_TRACE(what);
        EXPECT_NE(p->loadState(data), 0);
        std::vector<uint8_t> after;
        ASSERT_EQ(p->saveState(after), 0);
        EXPECT_EQ(difference(after, saved), "");
    }
}

// The class info with one thing changed, as a property list to hand to the unit.
CFPropertyListRef changed(CFPropertyListRef good, const std::function<void(CFMutableDictionaryRef)>& change) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, (CFDictionaryRef)good);
    change(d);
    return d;
}

void setData(CFMutableDictionaryRef d, const std::vector<UInt8>& bytes) {
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
    CFDictionarySetValue(d, CFSTR("data"), data);
    CFRelease(data);
}

void audioUnitClassInfo(const BundleFormat& b) {
    std::string error;
    static auto* loaded = new std::map<std::string, std::shared_ptr<host::AUBundle>>;  // loaded once, as a host does
    std::shared_ptr<host::AUBundle>& bundle = (*loaded)[b.path];
    if (!bundle) bundle = host::AUBundle::load(b.path, error);
    ASSERT_TRUE(bundle) << error;
    auto u = host::AUUnit::open(bundle, error);
    ASSERT_TRUE(u) << error;
    const auto [ins, outs] = u->chooseChannels(2);
    ASSERT_EQ(u->setFormat(44100, ins, outs), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    const auto params = u->parameters();
    ASSERT_FALSE(params.empty());
    const auto& moved = params[params.size() / 2];
    ASSERT_EQ(u->setParameter(moved.id, moved.info.minValue + 0.3f * (moved.info.maxValue - moved.info.minValue)),
              noErr);
    std::string saved;
    ASSERT_TRUE(u->saveState(saved, error)) << error;

    CFPropertyListRef good = u->copyClassInfo();
    ASSERT_TRUE(good);
    CFDataRef goodData = (CFDataRef)CFDictionaryGetValue((CFDictionaryRef)good, CFSTR("data"));
    ASSERT_TRUE(goodData);
    const std::vector<UInt8> data(CFDataGetBytePtr(goodData), CFDataGetBytePtr(goodData) + CFDataGetLength(goodData));
    ASSERT_GE(data.size(), 16u);
    std::map<std::string, CFPropertyListRef> refused;
    refused["another unit's"] = changed(good, [](CFMutableDictionaryRef d) {
        SInt32 other = 0x6f746872;
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &other);
        CFDictionarySetValue(d, CFSTR("subtype"), n);
        CFRelease(n);
    });
    refused["a value that is no number"] = changed(good, [&](CFMutableDictionaryRef d) {
        std::vector<UInt8> bytes = data;
        bytes[bytes.size() - 4] = 0x7f, bytes[bytes.size() - 3] = 0xc0;  // the last value: a quiet NaN
        setData(d, bytes);
    });
    refused["a value short"] =
        changed(good, [&](CFMutableDictionaryRef d) { setData(d, std::vector<UInt8>(data.begin(), data.end() - 4)); });
    for (const auto& [what, plist] : refused) {
        SCOPED_TRACE(what);
        EXPECT_NE(u->setClassInfo(plist), noErr);
        CFRelease(plist);
        std::string after;
        ASSERT_TRUE(u->saveState(after, error)) << error;
        EXPECT_EQ(difference(after, saved), "");
    }
    CFRelease(good);
    EXPECT_FALSE(u->loadState(saved.substr(0, saved.size() / 2), error));
    std::string after;
    ASSERT_TRUE(u->saveState(after, error)) << error;
    EXPECT_EQ(difference(after, saved), "");
}

class RefusedState : public testing::TestWithParam<BundleFormat> {};

TEST_P(RefusedState, SavesTheSameBytesAsBefore) {
    switch (GetParam().format) {
    case Format::vst: vstFiles(GetParam()); break;
    case Format::rtas: rtasControlsChunk(GetParam()); break;
    case Format::au: audioUnitClassInfo(GetParam()); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, RefusedState, testing::ValuesIn(bundleFormats()),
                         [](const testing::TestParamInfo<BundleFormat>& info) {
                             std::string s = info.param.name + "_" + formatName(info.param.format);
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace
}  // namespace tamblor::test
