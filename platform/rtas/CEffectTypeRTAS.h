#pragma once
// One effect type of a group: codes, names, channel formats, page tables and the factory of its process.
#include <string>
#include <vector>

#include "rtastypes.h"

class CProcess;
typedef CProcess* (*ProcessFactory)();

class CEffectTypeRTAS {
public:
    CEffectTypeRTAS(OSType productCode, OSType typeCode, int32_t thirdValue);
    virtual ~CEffectTypeRTAS() = default;

    void DefineTypeNames(const char* names);  // "long\nshort\nshortest"
    void SetOptionWord(int32_t word) { optionWord_ = word; }
    void AddProperty(int32_t property) { properties_.push_back(property); }
    // Input and output stem formats; also records property 29.
    void DefineStemFormats(int32_t inputFormat, int32_t outputFormat, int32_t third);
    void SetProcessFactory(ProcessFactory factory) { factory_ = factory; }
    void SetPageTables(const char* resourceName) { pageTables_ = resourceName ? resourceName : ""; }

    // The channel count of a stem format, or 0 for a format the library does not know.
    static int32_t ChannelsForFormat(int32_t format);

    OSType GetProductCode() const { return product_; }
    OSType GetTypeCode() const { return type_; }
    int32_t GetThirdValue() const { return third_; }
    int32_t GetOptionWord() const { return optionWord_; }
    const std::vector<int32_t>& GetProperties() const { return properties_; }
    const std::string& GetTypeNames() const { return names_; }
    const std::string& GetPageTables() const { return pageTables_; }
    int32_t GetInputFormat() const { return inFormat_; }
    int32_t GetOutputFormat() const { return outFormat_; }
    int32_t GetFormatThird() const { return formatThird_; }
    int32_t GetInputChannels() const { return ChannelsForFormat(inFormat_); }
    int32_t GetOutputChannels() const { return ChannelsForFormat(outFormat_); }
    ProcessFactory GetProcessFactory() const { return factory_; }

private:
    OSType product_, type_;
    int32_t third_;
    int32_t optionWord_ = 0;
    std::vector<int32_t> properties_;
    std::string names_, pageTables_;
    int32_t inFormat_ = 0, outFormat_ = 0, formatThird_ = 0;
    ProcessFactory factory_ = nullptr;
};
