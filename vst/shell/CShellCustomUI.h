#pragma once
// A build's plug-in window as its RTAS process drives it: the VSTGUI editor opened in the host window, with
// idle, drawing, clicks and host-side control changes (controls first..last) passed on to it, and the host's
// highlight of controls firstHighlight..lastHighlight. The effect owns the editor.
#include <cstdint>

#include "aeffguieditor.h"

class IShellEditor;

class CShellCustomUI {
public:
    CShellCustomUI(AEffGUIEditor* editor, IShellEditor* hooks, int32_t firstControl, int32_t lastControl,
                   int32_t firstHighlight, int32_t lastHighlight);
    virtual ~CShellCustomUI();

    int32_t open(void* window);
    int32_t close();
    int32_t setControlValue(int32_t index, int32_t value);
    void idle();
    void draw(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
    void setRect(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour);
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index);
    int32_t mouseDown(int32_t x, int32_t y);

protected:
    AEffGUIEditor* editor;
    IShellEditor* hooks;

private:
    void* window = nullptr;
    int32_t firstControl, lastControl;
    int32_t firstHighlight, lastHighlight;
};

// A build's custom UI over its own editor class. The effect keeps the editor it was given: a custom UI made
// again for the same effect (after a view that could not be built) takes that editor over instead of leaving
// it orphaned; without one, a new editor is made for the process and its effect.
template <class Editor>
class CShellCustomUIOf : public CShellCustomUI {
public:
    Editor* getEditor() const { return static_cast<Editor*>(editor); }

protected:
    template <class Process>
    CShellCustomUIOf(Process* process, int32_t first, int32_t last, int32_t firstHighlight, int32_t lastHighlight)
        : CShellCustomUIOf(keptEditor(process), first, last, firstHighlight, lastHighlight) {}

private:
    CShellCustomUIOf(Editor* e, int32_t first, int32_t last, int32_t firstHighlight, int32_t lastHighlight)
        : CShellCustomUI(e, e, first, last, firstHighlight, lastHighlight) {}

    template <class Process>
    static Editor* keptEditor(Process* process) {
        auto* fx = process ? process->getAudioEffect() : nullptr;
        Editor* kept = fx ? dynamic_cast<Editor*>(fx->getEditor()) : nullptr;
        return kept ? kept : new Editor(process, fx);
    }
};
