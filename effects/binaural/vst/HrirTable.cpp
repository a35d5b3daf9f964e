/*
 * Builds two angle-indexed tables of ear responses and blends neighbouring entries into a
 * left/right pair for a source angle. Entries point into the shared kHrirData, so a table owns
 * just its entry array. Lookups go through locateHrir, which folds the circle onto 0..180 degrees,
 * and they need a table that was built and not yet freed.
 */
#include "HrirTable.h"

#include <cstddef>
#include <new>

namespace {

// Overwrites `entries` without releasing it, so a table must be empty or freed first; a failed
// allocation leaves its count and gain untouched.
bool fill(HrirTable& t, int count, float gain, float step, const float* (*nearOf)(int), const float* (*farOf)(int)) {
    t.entries = new (std::nothrow) HrirEntry[size_t(count)];
    if (!t.entries) return false;
    t.count = count;
    t.inputGain = gain;
    for (int i = 0; i < count; ++i) t.entries[i] = {float(i) * step, 0, nearOf(i), farOf(i)};
    return true;
}

// Index i is the table's i-th angle, ascending.
const float* oneNear(int i) { return kHrirData[2 * (kHrirTableOneCount - 1 - i)]; }
const float* oneFar(int i) { return kHrirData[2 * (kHrirTableOneCount - 1 - i) + 1]; }
// Table two starts after 2 * 37 = 74 responses: far ears are rows 74..80 ascending, near ears run
// back from row 87 (0 degrees) to 81 (180).
const float* twoFar(int i) { return kHrirData[2 * kHrirTableOneCount + i]; }
const float* twoNear(int i) { return kHrirData[kHrirResponses - 1 - i]; }

}  // namespace

bool buildHrirTables(HrirTable& one, HrirTable& two) {
    if (!fill(one, kHrirTableOneCount, kHrirTableOneGain, 5.0f, oneNear, oneFar)) return false;
    if (!fill(two, kHrirTableTwoCount, kHrirTableTwoGain, 30.0f, twoNear, twoFar)) {
        freeHrirTable(one);
        return false;
    }
    return true;
}

// Deleting null does nothing, so a repeated call has no effect; inputGain is kept.
void freeHrirTable(HrirTable& table) {
    delete[] table.entries;
    table.entries = nullptr;
    table.count = 0;
}

bool locateHrir(const HrirTable& table, float angle, HrirPosition& where) {
    if (table.count < 2 || !table.entries) return false;
    // Right of the head the left ear is the far one; left of it, the near one.
    where.sourceRight = angle < 180.0f;
    // Mirrors the left half: 200 becomes 160, which in table two gives index 5 and fraction (160 -
    // 150) / 30 = 0.33.
    float a = where.sourceRight ? angle : 360.0f - angle;
    const HrirEntry* e = table.entries;
    const int last = table.count - 1;
    if (!(a >= e[0].angle)) a = e[0].angle;  // also catches a NaN angle
    if (a > e[last].angle) a = e[last].angle;
    // Stopping at last - 1 keeps entry i + 1 valid; an angle exactly on an inner entry takes the
    // lower interval with fraction 1.
    int i = 0;
    while (i < last - 1 && !(e[i].angle <= a && a <= e[i + 1].angle)) ++i;
    where.index = i;
    where.fraction = (a - e[i].angle) / (e[i + 1].angle - e[i].angle);
    return true;
}

void interpolateImpulseResponses(const HrirTable& table, float angle, float* left, float* right, int taps) {
    HrirPosition w;
    // On failure both output buffers keep their old contents.
    if (!locateHrir(table, angle, w)) return;
    const HrirEntry* e = table.entries;
    const int i = w.index;
    const float t = w.fraction;
    const float* l0 = w.sourceRight ? e[i].farEar : e[i].nearEar;
    const float* l1 = w.sourceRight ? e[i + 1].farEar : e[i + 1].nearEar;
    const float* r0 = w.sourceRight ? e[i].nearEar : e[i].farEar;
    const float* r1 = w.sourceRight ? e[i + 1].nearEar : e[i + 1].farEar;
    // `taps` is not checked here and must not exceed kHrirTaps, the length of each response.
    for (int n = 0; n < taps; ++n) {
        left[n] = l0[n] + (l1[n] - l0[n]) * t;
        right[n] = r0[n] + (r1[n] - r0[n]) * t;
    }
}
