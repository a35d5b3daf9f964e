#pragma once
// Scalar types, results and four-char codes shared by the Carbon, QuickDraw and Quartz calls.
#include <MacTypes.h>
#include <tamblor/fourcc.h>
#include <cstddef>
#include <cstdint>

typedef FourCharCode ResType;
typedef unsigned char Str255[256];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef void* SRefCon;
typedef double EventTime;

enum : OSStatus {
    dupFNErr = -48,  // a name that is already taken
    fBsyErr = -47,   // still in use
    errAECoercionFail = -1700,
};

// Four-char codes read big-endian, as the toolbox writes them: 'cntl' == CarbonCode("cntl").
inline constexpr auto& CarbonCode = tamblor::fourcc;
