#pragma once
// Basic Mac scalar types. Plain typedefs only, so any other layer may repeat them.
#include <stdint.h>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;
typedef int32_t OSStatus;
typedef int16_t OSErr;
typedef uint32_t FourCharCode;
typedef FourCharCode OSType;
typedef char* Ptr;
typedef Ptr* Handle;
typedef long Size;

#ifndef noErr
#define noErr 0
#endif
#ifndef TAMBLOR_MEMFULLERR_DEFINED
#define TAMBLOR_MEMFULLERR_DEFINED
enum { memFullErr = -108, paramErr = -50, unimpErr = -4 };
#endif
