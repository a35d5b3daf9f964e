#pragma once
// Round magic-eye level indicator for one or two channels, with the level printed in dB.
#include "TBQDControl.h"

class TBMagicEye : public TBQDControl {
public:
    TBMagicEye(TBEditor* editor, long x, long y, long width, long height, long orientation);
    ~TBMagicEye() override;

    void setLeft(float level);
    void setRight(float level);
    void setChannels(float count);

    void drawQD() override;

    // Index of dbTable for a linear amplitude: trunc(level × 32768) limited to the table; a
    // negative or NaN level (the unit's record is read without a lock) counts as silence.
    static int tableIndex(float level);
    struct Arc {
        short start, span;
    };
    // The three bright arcs for levels l and r in dB.
    static void arcs(long orientation, float l, float r, float degreesPerDb, Arc out[3]);

    Rect eyeRect;
    Rect pupilRect;
    SInt16 channels;
    SInt32 orientation;
    float leftLevel;
    float rightLevel;
    float* dbTable;
    float degreesPerDb;
};
