#pragma once
// A view of the dark colour scheme (the views built without log mapping): the scheme and its
// colour button, the pane that paints nothing under its controls, the channel-count read that
// decides whether the view opens, and ownership of every control the view adds.
#include <TBEditor.h>
#include <tamblor/windowlayout.h>

#include <vector>

class TBButtonTwo;
class TBBottomLabel;
class TBLogo;

class TBSchemeView : public TBEditor {
public:
    // Back, fore and hilite.
    static constexpr RGBColor kDefaultScheme[3] = {
        {0x0D00, 0x0000, 0x2700}, {0x9000, 0x0800, 0x0000}, {0x5000, 0xBD00, 0xD800}};
    // Every view of this scheme is this large, whatever its controls cover.
    static constexpr int kViewWidth = 465;
    static constexpr int kViewHeight = 370;

    explicit TBSchemeView(ComponentInstance inInstance);
    ~TBSchemeView() override;  // deletes every control added with own()

    // The pane's own draw is answered without painting: the controls cover it.
    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    // The colour button recolours the view; every other control goes to the base.
    void handleControlValueChange(TBControl* control, long value) override;

    // The unit's input channel count (property 64000), 0 when it cannot be read.
    UInt32 readChannelCount();

    RGBColor scheme[3] = {kDefaultScheme[0], kDefaultScheme[1], kDefaultScheme[2]};  // back, fore, hilite
    TBButtonTwo* colourButton = nullptr;
    TBLogo* logo = nullptr;
    TBBottomLabel* bottomLabel = nullptr;

protected:
    // The default scheme, set as the editor's colours.
    void setDefaultScheme();
    // Sizes the pane to the view rectangle at (x, y).
    void setViewArea(Float32 x, Float32 y);
    template <class Control>
    Control* own(Control* control) {
        owned_.push_back(control);
        return control;
    }
    // The colour button, the title bar and the credits line, as every view of the scheme has them.
    void addColourButton(const tamblor::Box& box);
    void addLogo(const tamblor::Box& box, const char* title);
    void addBottomLabel(const tamblor::Box& box, const char* credits);

private:
    std::vector<TBControl*> owned_;
};
