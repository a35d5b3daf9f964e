#pragma once
// Round magic-eye meter for two channels: each half of the eye fills with its channel's level in
// dB (orientation 0 from the bottom up; orientation 1, for gain, from the top down as the value
// falls), with the larger level printed in the pupil.
#include <cstddef>

#include "VGControl.h"

class VGMagicEye : public VGControl {
public:
    static constexpr int kTableSize = 32768;

    VGMagicEye(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGMagicEye() override;

    void setLeft(float level) { leftLevel = level; }
    void setRight(float level) { rightLevel = level; }
    void setOrientation(bool o) { orientation = o ? 1 : 0; }

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    // The table index of a linear level: trunc(level × 32768) limited to the table. A level that is
    // no number, or negative, reads as silence; one too large for the conversion as full scale.
    static int32_t tableIndex(float level);
    float levelDb(float level) const { return dbTable[tableIndex(level)]; }

    struct Arc {
        float start, end;
    };
    // The right-channel, left-channel and mark arcs for levels l and r in dB.
    void arcs(float leftDb, float rightDb, Arc out[3]) const;

    // The pupil's text: the larger level in dB, a blank and the unit text.
    void composeText(char* out, size_t size) const;

    const CRect& getEyeRect() const { return eyeRect; }
    const CRect& getPupilRect() const { return pupilRect; }
    float getDegreesPerDb() const { return degreesPerDb; }
    const float* getDbTable() const { return dbTable; }
    int16_t getChannels() const { return channels; }
    int32_t getOrientation() const { return orientation; }
    float getLeft() const { return leftLevel; }
    float getRight() const { return rightLevel; }

private:
    CRect eyeRect;
    CRect pupilRect;
    int16_t channels = 2;
    int32_t orientation = 0;
    float leftLevel = 0.0f, rightLevel = 0.0f;
    float* dbTable;
    float degreesPerDb;
};
