// Every parameter of every bundle, in every format, at the edges of its range and just inside them, and
// where 0 lies in the range at the smallest subnormals either side of it: each gives finite output for a
// short render of noise, alone and with every other parameter at the same end.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bundleinstance.h"
#include "testsupport.h"

namespace tamblor::test {
namespace {

constexpr double kRate = 44100;
constexpr size_t kBlock = 512;
constexpr size_t kFrames = 22050;  // half a second

std::string valueText(Format format, double v) {
    char t[64];
    if (format == Format::rtas)
        std::snprintf(t, sizeof t, "%.0f", v);
    else
        std::snprintf(t, sizeof t, "%.9g (%a)", v, float(v));
    return t;
}

void addOnce(std::vector<double>& values, double v) {
    for (double w : values)
        if (w == v && std::signbit(w) == std::signbit(v)) return;
    values.push_back(v);
}

// The lowest value of a control, the one just above it, the one just below its highest, and its highest.
std::vector<double> ends(Format format, const Control& c) {
    if (format == Format::rtas) return {c.min, c.min + 1, c.max - 1, c.max};
    const float lo = float(c.min), hi = float(c.max);
    return {lo, std::nextafter(lo, hi), std::nextafter(hi, lo), hi};
}

// The values a control is tried at, in its format's terms.
std::vector<double> edgeValues(BundleInstance& b, Format format, const Control& c) {
    std::vector<double> values;
    for (double v : ends(format, c)) addOnce(values, v);
    if (format == Format::rtas) {
        // Besides the control's own 32-bit range, the display range's ends and subnormals as the host maps them.
        const float lo = float(c.displayMin), hi = float(c.displayMax);
        std::vector<double> numbers = {lo, std::nextafter(lo, hi), std::nextafter(hi, lo), hi};
        if (lo <= 0 && hi >= 0)
            for (float s : {FLT_TRUE_MIN, -FLT_TRUE_MIN})
                if (s >= lo && s <= hi) numbers.push_back(s);
        for (double n : numbers) addOnce(values, b.valueFromNumber(c.index, n));
        return values;
    }
    const float lo = float(c.min), hi = float(c.max);
    if (lo <= 0 && hi >= 0)
        for (float s : {FLT_TRUE_MIN, -FLT_TRUE_MIN})
            if (s >= lo && s <= hi) addOnce(values, s);
    return values;
}

class ParameterEdges : public ::testing::TestWithParam<BundleFormat> {
protected:
    std::unique_ptr<BundleInstance> open() {
        std::string error;
        auto b = BundleInstance::open(GetParam().path, GetParam().format, kRate, 2, error);
        EXPECT_NE(b, nullptr) << error;
        return b;
    }
    // The number of samples that are not finite in a render of noise, after `settings`.
    size_t nonFinite(const std::vector<std::pair<int32_t, double>>& settings) {
        auto b = open();
        if (!b) return 0;
        for (const auto& [index, value] : settings) b->set(index, value);
        std::vector<std::vector<float>> in(2, std::vector<float>(kFrames));
        Noise noise(seed(), 0.5f);
        for (auto& c : in) noise.fill(c);
        size_t bad = 0;
        for (const auto& out : renderAll(*b, in, kBlock)) {
            const ValueCounts counts = countValues(out);
            bad += counts.nan + counts.inf;
        }
        return bad;
    }
};

TEST_P(ParameterEdges, GiveFiniteOutput) {
    SCOPED_TRACE(seedText());
    const Format format = GetParam().format;
    auto probe = open();
    ASSERT_NE(probe, nullptr);
    const std::vector<Control> controls = probe->controls();
    // Each end of every range at once.
    std::vector<std::vector<std::pair<int32_t, double>>> together(4);
    for (const Control& c : controls) {
        const std::vector<double> at = ends(format, c);
        for (size_t k = 0; k < 4; ++k) together[k].push_back({c.index, at[k]});
        for (double v : edgeValues(*probe, format, c)) {
            const size_t bad = nonFinite({{c.index, v}});
            EXPECT_EQ(bad, 0u) << GetParam().name << " (" << formatName(format) << "): \"" << c.name << "\" ("
                               << c.index << ") at " << valueText(format, v) << " gives " << bad
                               << " samples that are not finite";
        }
    }
    const char* ends[] = {"its lowest", "just above its lowest", "just below its highest", "its highest"};
    for (size_t k = 0; k < 4; ++k) {
        const size_t bad = nonFinite(together[k]);
        EXPECT_EQ(bad, 0u) << GetParam().name << " (" << formatName(format) << "): every parameter at " << ends[k]
                           << " gives " << bad << " samples that are not finite";
    }
}

std::string caseName(const ::testing::TestParamInfo<BundleFormat>& info) {
    std::string n = info.param.name + "_" + formatName(info.param.format);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Bundles, ParameterEdges, ::testing::ValuesIn(bundleFormats()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParameterEdges);

}  // namespace
}  // namespace tamblor::test
