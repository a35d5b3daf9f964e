/*
 * Converts between the signed 32-bit value a control stores and the number or text it shows, with
 * the static pair ValueToFraction and FractionToValue as the common step between the two. Each
 * kind supplies its own curve through the virtual conversions. Every store passes through the
 * virtual Quantize first, so value_ and default_ hold only values the kind keeps. The stored value
 * is a relaxed atomic: readers get a whole value but no ordering with other data.
 */
#include "CPluginControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CPluginControl::CPluginControl(OSType id, const char* name, bool automatable)
    : id_(id), name_(name ? name : ""), automatable_(automatable) {}

// Runs in the constructors of the derived kinds, once their range members are set. In the base
// constructor Quantize would still be the base version and would snap nothing.
void CPluginControl::SetDefault(int32_t v) {
    default_ = Quantize(v);
    value_.store(default_, std::memory_order_relaxed);
}

int32_t CPluginControl::SetValue(int32_t v) {
    v = Quantize(v);
    value_.store(v, std::memory_order_relaxed);
    return v;
}

// A double holds the whole sum exactly, so INT32_MIN gives exactly 0 and INT32_MAX exactly 1.
double CPluginControl::ValueToFraction(int32_t v) { return (double(v) + 2147483648.0) / 4294967295.0; }

int32_t CPluginControl::FractionToValue(double x) {
    if (!(x <= 1)) x = 1;  // NaN counts as the top
    if (x < 0) x = 0;
    // Adding 0.5 before floor rounds to nearest: x = 0.5 gives -0.5 + 0.5 = 0. The limits are
    // tested before the cast, since converting an out-of-range double to int32_t is undefined.
    double v = std::floor(x * 4294967295.0 - 2147483648.0 + 0.5);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

double CPluginControl::ValueToNumber(int32_t v) const { return GetMin() + ValueToFraction(v) * (GetMax() - GetMin()); }

int32_t CPluginControl::NumberToValue(double number) const {
    double span = GetMax() - GetMin();
    return FractionToValue(span != 0 ? (number - GetMin()) / span : 0);
}

void CPluginControl::ValueToText(int32_t v, char* text, size_t size) const {
    std::snprintf(text, size, "%.3f", ValueToNumber(v));
}

// ---- on/off

CPluginControl_OnOff::CPluginControl_OnOff(OSType id, const char* name, bool defaultOn, bool automatable)
    : CPluginControl(id, name, automatable) {
    SetDefault(defaultOn ? INT32_MAX : INT32_MIN);
}

void CPluginControl_OnOff::ValueToText(int32_t v, char* text, size_t size) const {
    std::snprintf(text, size, "%s", v >= 0 ? "on" : "off");
}

// ---- linear

int32_t CPluginControl_Linear::StepCount(double min, double max, double step) {
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max)) return 1;
    // The absolute difference lets a reversed range count the same: -12..12 by 0.5 gives q = 48
    // and 49 steps.
    double q = std::fabs(max - min) / step;
    // A step given as 0.1 is a hair off 1/10 in binary; without the tolerance 0..1 by 0.1 would count 10.
    double n = std::floor(q + 1 + 1e-6 * std::max(1.0, q));
    return n >= 2147483647.0 ? INT32_MAX : int32_t(n);
}

CPluginControl_Linear::CPluginControl_Linear(OSType id, const char* name, double min, double max, double step,
                                             double defaultValue, bool automatable)
    : CPluginControl(id, name, automatable), min_(min), max_(max), step_(step), steps_(StepCount(min, max, step)) {
    SetDefault(NumberToValue(defaultValue));
}

double CPluginControl_Linear::ValueToNumber(int32_t v) const { return min_ + ValueToFraction(v) * (max_ - min_); }

int32_t CPluginControl_Linear::NumberToValue(double number) const {
    if (std::isnan(number)) number = max_;
    // The range may run downwards, but std::clamp needs its bounds in order. The fraction still
    // works then: 10..0 with number 2.5 gives -7.5 / -10 = 0.75.
    double lo = std::min(min_, max_), hi = std::max(min_, max_);
    number = std::clamp(number, lo, hi);
    double span = max_ - min_;
    return FractionToValue(span != 0 ? (number - min_) / span : 0);
}

void CPluginControl_Linear::ValueToText(int32_t v, char* text, size_t size) const {
    std::snprintf(text, size, "%.2f", ValueToNumber(v));
}

// ---- discrete

CPluginControl_Discrete::CPluginControl_Discrete(OSType id, const char* name, int32_t min, int32_t max,
                                                 int32_t defaultValue, bool automatable)
    : CPluginControl(id, name, automatable), min_(std::min(min, max)), max_(std::max(min, max)) {
    SetDefault(NumberToValue(defaultValue));
}

int32_t CPluginControl_Discrete::ValueToStep(int32_t v) const {
    int64_t top = int64_t(max_) - min_;
    if (top <= 0) return 0;
    double s = std::nearbyint(ValueToFraction(v) * double(top));
    return int32_t(std::clamp<double>(s, 0, double(top)));
}

int32_t CPluginControl_Discrete::StepValue(int32_t step) const {
    int64_t top = int64_t(max_) - min_;
    if (top <= 0 || step <= 0) return INT32_MIN;
    if (step >= top) return INT32_MAX;
    return FractionToValue((double(step) + 0.25) / double(top));
}

int32_t CPluginControl_Discrete::NumberToValue(double number) const {
    if (std::isnan(number)) number = max_;
    double s = std::nearbyint(std::clamp<double>(number, min_, max_) - double(min_));
    return StepValue(int32_t(s));
}

void CPluginControl_Discrete::ValueToText(int32_t v, char* text, size_t size) const {
    std::snprintf(text, size, "%lld", (long long)min_ + ValueToStep(v));
}

// ---- logarithmic time

CPluginControl_LogTime::CPluginControl_LogTime(OSType id, const char* name, double min, double max, double defaultValue,
                                               bool automatable)
    : CPluginControl(id, name, automatable), min_(min > 0 ? min : 1e-6), max_(max > min_ ? max : min_ * 2) {
    // The bounds are already repaired here: min_ is above 0 and max_ above min_, so the logarithm
    // of their ratio is never a zero divisor. max_ is computed from min_, so min_ must stay
    // declared first.
    SetDefault(NumberToValue(defaultValue));
}

double CPluginControl_LogTime::ValueToNumber(int32_t v) const {
    return min_ * std::pow(max_ / min_, ValueToFraction(v));
}

int32_t CPluginControl_LogTime::NumberToValue(double number) const {
    if (std::isnan(number)) number = max_;
    number = std::clamp(number, min_, max_);
    // Equal ratios take equal travel: 10 in 1..100 gives log 10 / log 100 = 0.5, the middle.
    return FractionToValue(std::log(number / min_) / std::log(max_ / min_));
}

void CPluginControl_LogTime::ValueToText(int32_t v, char* text, size_t size) const {
    std::snprintf(text, size, "%.3f", ValueToNumber(v));
}
