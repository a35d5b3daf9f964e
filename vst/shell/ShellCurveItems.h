#pragma once
// The per-bin curves a spectral build keeps in its RTAS session as data items: 513 floats, each big-endian.
#include <cstdint>

constexpr int32_t kCurveItemPoints = 513;
constexpr int32_t kCurveItemBytes = kCurveItemPoints * 4;

// Writes the curve into an item's kCurveItemBytes data bytes.
void writeCurveItem(const float* curve, uint8_t* data);
// Reads an item's data into `curve` (kCurveItemPoints floats) when it holds every point and each is finite
// (and positive, with `positive`); otherwise leaves `curve` as it was and answers false. The host's bytes are
// only read.
bool readCurveItem(const uint8_t* data, int32_t dataSize, bool positive, float* curve);
