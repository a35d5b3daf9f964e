#pragma once
// The binaural plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window. Control edits go
// to the process as user edits of its host controls; host-side changes come back through setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "IBinauralProcess.h"
#include "vgcontrols.h"
#include "vstgui.h"

class IBinauralProcess;
class binaural;

class CVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = 435;
    static constexpr int kHeight = 330;

    CVSTEditor(IBinauralProcess* process, binaural* effect);
    ~CVSTEditor() override;

    bool open(void* window) override;
    void idleOpen() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // Read access for tests and tools.
    const VGSpectData& getSpectData() const { return spectData; }
    CControl* controlWithTag(long tag) const;
    VGGrommetKnob* getAzimuthKnob() const { return azimuthKnob; }
    VGGrommetKnob* getGainKnob() const { return gainKnob; }
    VGGrommetKnob* getSpeedKnob() const { return speedKnob; }
    VGGrommetKnob* getPositionKnob() const { return positionKnob; }
    VGGrommetKnob* getDivideKnob() const { return divideKnob; }
    VGTextButton* getSyncButton() const { return syncButton; }
    VGTextButton* getFilterOneButton() const { return filterOneButton; }
    VGTextButton* getFilterTwoButton() const { return filterTwoButton; }
    VGVertMeter* getMeter() const { return meter; }
    VGSpect* getSpect() const { return spect; }
    VGEnvelope* getEnvelope() const { return envelope; }
    IBinauralProcess* getOwnerProcess() const { return dynamic_cast<IBinauralProcess*>(ownerProcess); }

    // The envelope's mouse edits as edits of the host's envelope controls (see CVSTEditor.cpp).
    void envelopeEdited(const float* before, const float* after);

private:
    void loadFromHostControls();
    void forgetControls() override;

    VGSpectData spectData{};
    VGTextButton* syncButton = nullptr;
    VGGrommetKnob* divideKnob = nullptr;
    VGSimpleLabel* divideLabel = nullptr;
    VGGrommetKnob* azimuthKnob = nullptr;
    VGSimpleLabel* azimuthLabel = nullptr;
    VGGrommetKnob* gainKnob = nullptr;
    VGSimpleLabel* gainLabel = nullptr;
    VGGrommetKnob* speedKnob = nullptr;
    VGSimpleLabel* speedLabel = nullptr;
    VGGrommetKnob* positionKnob = nullptr;
    VGSimpleLabel* positionLabel = nullptr;
    VGTextButton* filterOneButton = nullptr;
    VGTextButton* filterTwoButton = nullptr;
    VGVertMeter* meter = nullptr;
    VGSpect* spect = nullptr;
    VGEnvelope* envelope = nullptr;
    float scaleHalf = 0.5f;
    int32_t zeroWords[3] = {0, 0, 0};
    uint64_t lastRefresh = 0;
};
