#pragma once
// The controls a process declares. Every value is a signed 32-bit integer spanning the control's whole range;
// each kind maps that span onto its display range and decides which values it keeps (quantize).
#include <atomic>
#include <cstddef>
#include <string>

#include "rtasabi.h"
#include "rtastypes.h"

class CPluginControl {
public:
    CPluginControl(OSType id, const char* name, bool automatable);
    virtual ~CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    OSType GetID() const { return id_; }
    const std::string& GetName() const { return name_; }  // "long\nshort"
    bool IsAutomatable() const { return automatable_; }

    virtual int32_t GetKind() const = 0;
    virtual double GetMin() const { return 0; }
    virtual double GetMax() const { return 1; }
    virtual double GetStep() const { return 0; }
    virtual int32_t GetNumSteps() const { return 0; }  // 0: continuous

    int32_t GetDefaultValue() const { return default_; }
    int32_t GetValue() const { return value_.load(std::memory_order_relaxed); }
    // Stores the value the control keeps for v and returns it.
    int32_t SetValue(int32_t v);

    virtual int32_t Quantize(int32_t v) const { return v; }
    // The value in the display range, and back (clamped to the range).
    virtual double ValueToNumber(int32_t v) const;
    virtual int32_t NumberToValue(double number) const;
    virtual void ValueToText(int32_t v, char* text, size_t size) const;

    // The whole int32 span as 0..1, and back (rounded to the nearest value).
    static double ValueToFraction(int32_t v);
    static int32_t FractionToValue(double x);

protected:
    void SetDefault(int32_t v);

private:
    OSType id_;
    std::string name_;
    bool automatable_;
    int32_t default_ = INT32_MIN;
    std::atomic<int32_t> value_{INT32_MIN};
};

class CPluginControl_OnOff : public CPluginControl {
public:
    CPluginControl_OnOff(OSType id, const char* name, bool defaultOn, bool automatable = true);
    int32_t GetKind() const override { return kRTASControlOnOff; }
    int32_t GetNumSteps() const override { return 2; }
    int32_t Quantize(int32_t v) const override { return v >= 0 ? INT32_MAX : INT32_MIN; }
    double ValueToNumber(int32_t v) const override { return v >= 0 ? 1 : 0; }
    int32_t NumberToValue(double number) const override { return number >= 0.5 ? INT32_MAX : INT32_MIN; }
    void ValueToText(int32_t v, char* text, size_t size) const override;
};

class CPluginControl_Linear : public CPluginControl {
public:
    // The step is the increment the host nudges by: (max - min)/step + 1 steps.
    CPluginControl_Linear(OSType id, const char* name, double min, double max, double step, double defaultValue,
                          bool automatable = true);
    int32_t GetKind() const override { return kRTASControlLinear; }
    double GetMin() const override { return min_; }
    double GetMax() const override { return max_; }
    double GetStep() const override { return step_; }
    int32_t GetNumSteps() const override { return steps_; }
    double ValueToNumber(int32_t v) const override;
    int32_t NumberToValue(double number) const override;
    void ValueToText(int32_t v, char* text, size_t size) const override;

    static int32_t StepCount(double min, double max, double step);

protected:
    double min_, max_, step_;
    int32_t steps_;
};

class CPluginControl_LinearGain : public CPluginControl_Linear {
public:
    using CPluginControl_Linear::CPluginControl_Linear;
    int32_t GetKind() const override { return kRTASControlLinearGain; }
};

// Integer steps min..max. Each step keeps one representative value a quarter step above the step's own
// fraction (the ends at the very ends): a consumer that truncates fraction * (steps - 1) and one that
// rounds it both land on the step the host shows.
class CPluginControl_Discrete : public CPluginControl {
public:
    CPluginControl_Discrete(OSType id, const char* name, int32_t min, int32_t max, int32_t defaultValue,
                            bool automatable = true);
    int32_t GetKind() const override { return kRTASControlDiscrete; }
    double GetMin() const override { return min_; }
    double GetMax() const override { return max_; }
    double GetStep() const override { return 1; }
    int32_t GetNumSteps() const override { return int32_t(int64_t(max_) - min_ + 1); }
    int32_t Quantize(int32_t v) const override { return StepValue(ValueToStep(v)); }
    double ValueToNumber(int32_t v) const override { return double(min_) + ValueToStep(v); }
    int32_t NumberToValue(double number) const override;
    void ValueToText(int32_t v, char* text, size_t size) const override;

    int32_t ValueToStep(int32_t v) const;   // 0 .. steps - 1
    int32_t StepValue(int32_t step) const;  // the representative of a step

private:
    int32_t min_, max_;
};

// Times shown on a logarithmic scale from min to max (both above 0).
class CPluginControl_LogTime : public CPluginControl {
public:
    CPluginControl_LogTime(OSType id, const char* name, double min, double max, double defaultValue,
                           bool automatable = true);
    int32_t GetKind() const override { return kRTASControlLogTime; }
    double GetMin() const override { return min_; }
    double GetMax() const override { return max_; }
    double ValueToNumber(int32_t v) const override;
    int32_t NumberToValue(double number) const override;
    void ValueToText(int32_t v, char* text, size_t size) const override;

private:
    double min_, max_;
};
