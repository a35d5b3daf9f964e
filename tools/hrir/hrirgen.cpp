// Writes the binaural filter's impulse-response data (hrirdata.cpp) from a SOFA file of head-related
// impulse responses measured on the horizontal plane at 44.1 kHz in 5-degree steps: the MIT Media Lab
// KEMAR measurements (Bill Gardner and Keith Martin, 1994) that libmysofa ships.
//
//   hrirgen /usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa > effects/binaural/vst/hrirdata.cpp
//
// Table one (0..180 degrees in 5-degree steps, 128 taps): both responses of an angle come from one ear,
// the far-ear response from the mirrored angle, so the pairs at 0 and 180 degrees are identical and the
// image stays continuous across the front and the back.
// Table two (0..180 degrees in 30-degree steps, 256 taps): each pair is one measurement with both ears as
// measured, taken with the head turned 5 degrees (the source 5 degrees clockwise of the table angle), so
// the ears differ at 0 and 180 degrees and the louder ear changes side there.
// Each table is shifted as a whole so that its earliest onset lies at tap 4 (the interaural delays stay
// as measured), faded out over its last taps, and scaled to the level the filter's input gains expect.
#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kTaps = 256;
constexpr int kLead = 4;  // taps before the earliest onset of a table

struct Source {
    MYSOFA_HRTF* hrtf = nullptr;
    int left = 0, right = 1;  // receiver indices

    // Response of one ear for a source at `clockwise` degrees on the horizontal plane (90 = right).
    std::vector<double> ear(double clockwise, bool leftEar) const {
        double az = std::fmod(360.0 - clockwise + 720.0, 360.0);  // SOFA counts azimuth anticlockwise
        for (unsigned m = 0; m < hrtf->M; ++m) {
            const float* p = &hrtf->SourcePosition.values[3 * m];
            double d = std::fabs(p[0] - az);
            if (std::min(d, 360.0 - d) < 0.01 && std::fabs(p[1]) < 0.01) {
                const float* ir = &hrtf->DataIR.values[(m * hrtf->R + unsigned(leftEar ? left : right)) * hrtf->N];
                return std::vector<double>(ir, ir + hrtf->N);
            }
        }
        std::fprintf(stderr, "hrirgen: no measurement at %g degrees\n", clockwise);
        std::exit(1);
    }
};

int onset(const std::vector<double>& r) {
    double peak = 0;
    for (double v : r) peak = std::max(peak, std::fabs(v));
    for (size_t n = 0; n < r.size(); ++n)
        if (std::fabs(r[n]) >= 0.1 * peak) return int(n);
    return 0;
}

double energy(const std::vector<double>& r) {
    double e = 0;
    for (double v : r) e += v * v;
    return e;
}

struct Pair {
    double angle;
    std::vector<double> nearEar, farEar;
};

// Shifts every response of the table by the same amount, keeps `length` taps with a half-Hann fade over
// the last `fade` of them, and zeroes the rest of the 256.
void shape(std::vector<Pair>& table, int length, int fade) {
    int first = 1 << 30;
    for (auto& p : table) first = std::min({first, onset(p.nearEar), onset(p.farEar)});
    const int shift = std::max(0, first - kLead);
    for (auto& p : table)
        for (auto* r : {&p.nearEar, &p.farEar}) {
            std::vector<double> out(kTaps, 0.0);
            for (int n = 0; n < length && n + shift < int(r->size()); ++n) {
                double w = 1.0;
                if (n >= length - fade)
                    w = 0.5 * (1.0 + std::cos(std::numbers::pi * double(n - (length - fade) + 1) / double(fade + 1)));
                out[size_t(n)] = (*r)[size_t(n + shift)] * w;
            }
            *r = out;
        }
}

struct Target {
    double angle;
    bool nearEar;
    double energy;
};

// One gain for the whole table: the geometric mean of the energy ratios to the reference levels.
void scale(std::vector<Pair>& table, const std::vector<Target>& targets) {
    double logSum = 0;
    for (const auto& t : targets)
        for (const auto& p : table)
            if (p.angle == t.angle) logSum += std::log(t.energy / energy(t.nearEar ? p.nearEar : p.farEar));
    const double g = std::sqrt(std::exp(logSum / double(targets.size())));
    for (auto& p : table)
        for (auto* r : {&p.nearEar, &p.farEar})
            for (double& v : *r) v *= g;
}

void printResponse(const std::vector<double>& r, const char* what) {
    std::printf("    {  // %s\n", what);
    for (int n = 0; n < kTaps; n += 8) {
        std::printf("       ");
        for (int k = n; k < n + 8; ++k) {
            float v = float(r[size_t(k)]);
            if (v == 0.0f)
                std::printf(" 0.0f,");
            else
                std::printf(" %.9gf,", double(v));
        }
        std::printf("\n");
    }
    std::printf("    },\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hrirgen FILE.sofa > hrirdata.cpp\n");
        return 2;
    }
    int err = 0;
    Source src;
    src.hrtf = mysofa_load(argv[1], &err);
    if (!src.hrtf) {
        std::fprintf(stderr, "hrirgen: cannot read %s (error %d)\n", argv[1], err);
        return 1;
    }
    if (src.hrtf->R != 2 || src.hrtf->C != 3 || src.hrtf->N < unsigned(kTaps) ||
        std::fabs(src.hrtf->DataSamplingRate.values[0] - 44100.0f) > 0.5f) {
        std::fprintf(stderr, "hrirgen: need two ears, 44.1 kHz and at least %d taps\n", kTaps);
        return 1;
    }
    // The left ear is the receiver on the positive y side.
    if (src.hrtf->ReceiverPosition.values[1] < src.hrtf->ReceiverPosition.values[4]) std::swap(src.left, src.right);

    std::vector<Pair> one, two;
    for (int a = 0; a <= 180; a += 5)  // the left ear: near with the source on the left, far from the right
        one.push_back({double(a), src.ear(360.0 - a, true), src.ear(double(a), true)});
    for (int a = 0; a <= 180; a += 30)  // one measurement per angle, source on the right, head turned 5 degrees
        two.push_back({double(a), src.ear(a + 5.0, false), src.ear(a + 5.0, true)});

    shape(one, 128, 24);
    shape(two, 256, 32);
    scale(one, {{0, true, 0.8206},
                {45, true, 1.2931},
                {45, false, 0.0837},
                {90, true, 2.1983},
                {90, false, 0.0721},
                {135, true, 0.9941},
                {180, true, 0.2638}});
    scale(two, {{0, true, 0.3920},
                {0, false, 0.2081},
                {90, true, 0.5264},
                {90, false, 0.0231},
                {180, true, 0.0990},
                {180, false, 0.2725}});

    std::printf("// Generated by tools/hrir/hrirgen from the MIT Media Lab KEMAR measurements\n");
    std::printf("// (Bill Gardner and Keith Martin, 1994; free to use provided the authors are cited).\n");
    std::printf("// Do not edit: regenerate with\n");
    std::printf("//   hrirgen /usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa > effects/binaural/vst/hrirdata.cpp\n");
    std::printf("// clang-format off\n");
    std::printf("#include \"HrirTable.h\"\n\n");
    std::printf(
        "// Table one by descending angle (near, then far); table two's far-ear responses by ascending angle;\n");
    std::printf("// table two's near-ear responses by descending angle.\n");
    std::printf("const float kHrirData[kHrirResponses][kHrirTaps] = {\n");
    char what[64];
    for (int i = int(one.size()) - 1; i >= 0; --i) {
        std::snprintf(what, sizeof what, "table one, %g degrees, near ear", one[size_t(i)].angle);
        printResponse(one[size_t(i)].nearEar, what);
        std::snprintf(what, sizeof what, "table one, %g degrees, far ear", one[size_t(i)].angle);
        printResponse(one[size_t(i)].farEar, what);
    }
    for (size_t i = 0; i < two.size(); ++i) {
        std::snprintf(what, sizeof what, "table two, %g degrees, far ear", two[i].angle);
        printResponse(two[i].farEar, what);
    }
    for (int i = int(two.size()) - 1; i >= 0; --i) {
        std::snprintf(what, sizeof what, "table two, %g degrees, near ear", two[size_t(i)].angle);
        printResponse(two[size_t(i)].nearEar, what);
    }
    std::printf("};\n");

    // The measured figures, for the record.
    for (auto* t : {&one, &two})
        for (const auto& p : *t)
            if (int(p.angle) % 45 == 0 || t == &two)
                std::fprintf(stderr, "%s %5.0f  near E %.4f onset %2d   far E %.4f onset %2d\n",
                             t == &one ? "one" : "two", p.angle, energy(p.nearEar), onset(p.nearEar), energy(p.farEar),
                             onset(p.farEar));
    mysofa_free(src.hrtf);
    return 0;
}
