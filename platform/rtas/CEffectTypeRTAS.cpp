/*
 * Stores the codes, names and stem formats of one effect type and maps a stem format to its
 * channel count.
 */
#include "CEffectTypeRTAS.h"

CEffectTypeRTAS::CEffectTypeRTAS(OSType productCode, OSType typeCode, int32_t thirdValue)
    : product_(productCode), type_(typeCode), third_(thirdValue) {}

void CEffectTypeRTAS::DefineTypeNames(const char* names) { names_ = names ? names : ""; }

void CEffectTypeRTAS::DefineStemFormats(int32_t inputFormat, int32_t outputFormat, int32_t third) {
    inFormat_ = inputFormat;
    outFormat_ = outputFormat;
    formatThird_ = third;
    properties_.push_back(29);
}

// The format is an index into the table: 5 gives 5 channels, 10 gives 8, and -1 or 11 gives 0.
int32_t CEffectTypeRTAS::ChannelsForFormat(int32_t format) {
    static const int32_t kChannels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
    if (format < 0 || format >= int32_t(sizeof kChannels / sizeof kChannels[0])) return 0;
    return kChannels[format];
}
