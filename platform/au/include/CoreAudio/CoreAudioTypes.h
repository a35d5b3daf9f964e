/*
 * Plain C records that carry audio between host and unit: a buffer list holds the samples, a
 * stream description tells how to read them, and a time stamp places them on a timeline.
 */
#pragma once
// Audio buffer, stream format and time-stamp records shared by units and hosts.
#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
} AudioBuffer;

// Variable length: mNumberBuffers entries follow.
typedef struct AudioBufferList {
    UInt32 mNumberBuffers;
    // Non-interleaved audio uses one entry per channel, so stereo needs room for two;
    // sizeof(AudioBufferList) covers only one.
    AudioBuffer mBuffers[1];
} AudioBufferList;

typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

typedef struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
} AudioStreamBasicDescription;

enum { kAudioFormatLinearPCM = 0x6C70636D /* 'lpcm' */ };
enum {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    // Equals 9: float and packed without the big-endian bit, so the samples are little-endian.
    kAudioFormatFlagsNativeFloatPacked = (1u << 0) | (1u << 3),
};

typedef struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    UInt32 mFlags;
    UInt32 mReserved;
} AudioTimeStamp;
enum { kAudioTimeStampSampleTimeValid = 1u << 0, kAudioTimeStampHostTimeValid = 1u << 1 };

#ifdef __cplusplus
}
#endif
