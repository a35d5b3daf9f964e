#pragma once
// A view of the test gain unit in a plain window, to place TB controls in, draw them and click
// them, with every value change the view hears recorded.
#include <gtest/gtest.h>

#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TBDrawing.h"
#include "TBEditor.h"
#include "au_test_units.h"

class RecordingView : public TBEditor {
public:
    using TBEditor::TBEditor;
    void handleControlValueChange(TBControl* control, long value) override { changes.push_back({control, value}); }
    struct Change {
        TBControl* control;
        long value;
    };
    std::vector<Change> changes;
};

class ViewFixture : public ::testing::Test {
public:
    // A pixel of a QuickDraw control's offscreen world after a draw.
    static uint32_t pixel(TBQDControl* c, int x, int y) {
        PixMapHandle pm = GetGWorldPixMap(c->offscreen);
        const char* base = GetPixBaseAddr(pm);
        const long rowBytes = GetPixRowBytes(pm);
        return *reinterpret_cast<const uint32_t*>(base + y * rowBytes + x * 4) | 0xFF000000u;
    }

protected:
    void SetUp() override {
        ASSERT_EQ(unit.openResult, noErr);
        Rect r{0, 0, 600, 800};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &r, &window), noErr);
        view = std::make_unique<RecordingView>(&viewRecord);
        ControlRef pane = nullptr;
        Float32Point where{0, 0}, size{800, 600};
        ASSERT_EQ(view->CreateCarbonView(unit.unit(), window, nullptr, where, size, pane), noErr);
        // Plain palette colours whose light, dim and blended forms are easy to tell apart.
        view->setForeColor(kFore);
        view->setBackColor(kBack);
        view->setHiliteColor(kHilite);
        view->setTextColor(kText);
    }

    void TearDown() override {
        controls.clear();
        view.reset();
        if (window) DisposeWindow(window);
    }

    template <typename T, typename... Args>
    T* make(Args&&... args) {
        auto c = std::make_unique<T>(view.get(), std::forward<Args>(args)...);
        T* p = c.get();
        controls.push_back(std::move(c));
        return p;
    }

    // Draws the control through its Carbon draw event, as the window does.
    static void draw(TBControl* c) { Draw1Control(c->controlRef); }

    // The advance of `text` in the library's font at `size`, measured where the control draws it.
    static short textWidth(TBQDControl* c, const std::string& text, short size) {
        CGrafPtr port;
        GDHandle device;
        GetGWorld(&port, &device);
        SetGWorld(c->offscreen, nullptr);
        TextFont(21);
        TextSize(size);
        const short w = TextWidth(text.data(), 0, short(text.size()));
        SetGWorld(port, device);
        return w;
    }

    // A control, and how to make it draw a read-out that fits it (false) or one too wide for it at the
    // size the first was drawn at (true); answers the text drawn.
    struct ReadOutCase {
        TBQDControl* control;
        std::function<std::string(bool wide)> drawWith;
    };
    // The case of a control whose read-out is its caption.
    static ReadOutCase captionCase(TBQDControl* c, const char* fits, const char* wide) {
        return {c, [=](bool w) {
                    c->setNameStr(w ? wide : fits);
                    draw(c);
                    return std::string(reinterpret_cast<const char*>(c->nameStr + 1), c->nameStr[0]);
                }};
    }
    // Each control draws its fitting read-out, which keeps its size, then its wide one, which takes the
    // largest smaller size at which it fits the control's width, then the first again.
    static void expectReadOutsFit(std::initializer_list<ReadOutCase> cases) {
        for (const ReadOutCase& k : cases) {
            TBQDControl* c = k.control;
            SCOPED_TRACE(testing::Message() << "the control at " << c->originX << "," << c->originY);
            const short room = short(c->offscreenRect.right - c->offscreenRect.left);
            const std::string fits = k.drawWith(false);
            const short size = c->fontSize;
            EXPECT_LE(textWidth(c, fits, size), room) << fits << " at size " << size;
            const std::string wide = k.drawWith(true);
            ASSERT_GT(textWidth(c, wide, size), room) << wide << " is meant to be too wide at size " << size;
            EXPECT_LT(c->fontSize, size) << wide;
            EXPECT_LE(textWidth(c, wide, c->fontSize), room) << wide << " at size " << c->fontSize;
            EXPECT_GT(textWidth(c, wide, short(c->fontSize + 1)), room) << wide << " fits at a larger size";
            EXPECT_EQ(k.drawWith(false), fits);
            EXPECT_EQ(c->fontSize, size) << fits << " takes its size back";
        }
    }

    static uint32_t rgb(RGBColor c) {
        auto ch = [](unsigned v) { return uint32_t((v + 128u) / 257u); };
        return 0xFF000000u | (ch(c.red) << 16) | (ch(c.green) << 8) | ch(c.blue);
    }

    // One press at (x, y) relative to the control, dragged through the given points and released
    // at the last one.
    void press(TBControl* c, int x, int y, std::initializer_list<std::pair<int, int>> drags = {}) {
        const int ox = c->bounds.left, oy = c->bounds.top;
        carbon::DeliverMouse(window, kEventMouseDown, ox + x, oy + y);
        int lx = x, ly = y;
        for (auto [dx, dy] : drags) {
            carbon::DeliverMouse(window, kEventMouseDragged, ox + dx, oy + dy);
            lx = dx, ly = dy;
        }
        carbon::DeliverMouse(window, kEventMouseUp, ox + lx, oy + ly);
    }

    static constexpr RGBColor kFore{0x2000, 0x4000, 0x6000};
    static constexpr RGBColor kBack{0x6000, 0x2000, 0x4000};
    static constexpr RGBColor kHilite{0xC000, 0xA000, 0x2000};
    static constexpr RGBColor kText{0x1000, 0x1000, 0x1000};
    static constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

    OpenUnit unit{TestGainEntry, tamblor::au::fourcc("tgan")};
    ComponentInstanceRecord viewRecord{};
    WindowRef window = nullptr;
    std::unique_ptr<RecordingView> view;
    std::vector<std::unique_ptr<TBControl>> controls;
};
