#pragma once
// Head-related impulse responses indexed by the source angle on one side of the head, and the
// interpolation that turns any angle round the head into a pair of ear responses.
#include <cstdint>

constexpr int kHrirResponses = 88;
constexpr int kHrirTaps = 256;

// The measured responses (hrirdata.cpp): table one by descending angle 180..0, near then far ear
// (74 responses); table two's far-ear responses for 0..180; table two's near-ear responses for 180..0.
extern const float kHrirData[kHrirResponses][kHrirTaps];

struct HrirEntry {
    float angle;  // 0 (front) to 180 (back) degrees
    int32_t reserved;
    const float* nearEar;  // the ear on the source's side
    const float* farEar;
};

struct HrirTable {
    int32_t count = 0;
    float inputGain = 0;           // applied to the input before the convolution
    HrirEntry* entries = nullptr;  // ascending angle, new[]
};

// Table one: 37 angles in 5-degree steps; table two: 7 angles in 30-degree steps.
constexpr int kHrirTableOneCount = 37;
constexpr int kHrirTableTwoCount = 7;
constexpr float kHrirTableOneGain = 0.26308918f;  // 0x3E86B3A0
constexpr float kHrirTableTwoGain = 0.54053062f;  // 0x3F0A6037

// Fills both tables; false (with nothing left allocated) when memory runs out.
bool buildHrirTables(HrirTable& one, HrirTable& two);
void freeHrirTable(HrirTable& table);

// Where an angle falls in a table: between entries `index` and `index` + 1 at `fraction` of the way, with
// the source on the right of the head (the left ear far) or on its left (the left ear near).
struct HrirPosition {
    int index;
    float fraction;
    bool sourceRight;
};
// False when the table has fewer than two entries.
bool locateHrir(const HrirTable& table, float angle, HrirPosition& where);

// The response pair for a source at `angle` degrees clockwise from the front (0 <= angle < 360):
// the first `taps` taps of each ear's response, interpolated linearly between the table's angles.
// Angles outside the range (or not numbers) are held to the nearest table end.
void interpolateImpulseResponses(const HrirTable& table, float angle, float* left, float* right, int taps = kHrirTaps);
