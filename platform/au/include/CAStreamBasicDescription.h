#pragma once
// A stream format with the helpers the units use (channel count, sample rate, the canonical
// non-interleaved 32-bit float layout every unit here works in).
#include <CoreAudio/CoreAudioTypes.h>
#include <string.h>

class CAStreamBasicDescription : public AudioStreamBasicDescription {
public:
    CAStreamBasicDescription() {
        memset(static_cast<AudioStreamBasicDescription*>(this), 0, sizeof(AudioStreamBasicDescription));
    }
    CAStreamBasicDescription(const AudioStreamBasicDescription& d) : AudioStreamBasicDescription(d) {}
    // Non-interleaved native float, the format of every unit's elements.
    CAStreamBasicDescription(Float64 sampleRate, UInt32 channels) : CAStreamBasicDescription() {
        SetCanonical(sampleRate, channels);
    }
    CAStreamBasicDescription& operator=(const AudioStreamBasicDescription& d) {
        static_cast<AudioStreamBasicDescription&>(*this) = d;
        return *this;
    }

    void SetCanonical(Float64 sampleRate, UInt32 channels) {
        mSampleRate = sampleRate;
        mFormatID = kAudioFormatLinearPCM;
        mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
        mBytesPerPacket = 4;
        mFramesPerPacket = 1;
        mBytesPerFrame = 4;
        mChannelsPerFrame = channels;
        mBitsPerChannel = 32;
        mReserved = 0;
    }
    UInt32 NumberChannels() const { return mChannelsPerFrame; }
    Float64 GetSampleRate() const { return mSampleRate; }
    bool IsPCM() const { return mFormatID == kAudioFormatLinearPCM; }
    bool IsInterleaved() const { return !(mFormatFlags & kAudioFormatFlagIsNonInterleaved); }
    // True for the one layout the units process: non-interleaved native 32-bit float.
    bool IsCanonicalFloat() const {
        return IsPCM() && (mFormatFlags & kAudioFormatFlagIsFloat) && !(mFormatFlags & kAudioFormatFlagIsBigEndian) &&
               !IsInterleaved() && mBitsPerChannel == 32 && mBytesPerFrame == 4 && mFramesPerPacket == 1 &&
               mBytesPerPacket == 4;
    }
    bool operator==(const AudioStreamBasicDescription& o) const {
        return mSampleRate == o.mSampleRate && mFormatID == o.mFormatID && mFormatFlags == o.mFormatFlags &&
               mBytesPerPacket == o.mBytesPerPacket && mFramesPerPacket == o.mFramesPerPacket &&
               mBytesPerFrame == o.mBytesPerFrame && mChannelsPerFrame == o.mChannelsPerFrame &&
               mBitsPerChannel == o.mBitsPerChannel;
    }
    bool operator!=(const AudioStreamBasicDescription& o) const { return !(*this == o); }
};
