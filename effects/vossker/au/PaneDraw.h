#pragma once
// The draw event of a delay view's own pane: the pane paints nothing of its own (its controls
// cover it), so the draw is answered with an empty Quartz pass on the given port.
#include <Carbon/Carbon.h>

namespace delayview {

// True when the event was the pane's draw and has been handled.
inline bool drawPane(ControlRef pane, EventRef event) {
    if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw) return false;
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) !=
            noErr ||
        !control || control != pane)
        return false;
    CGrafPtr port = nullptr;
    GrafPtr saved = nullptr;
    const bool given =
        GetEventParameter(event, kEventParamGrafPort, typeGrafPtr, nullptr, sizeof port, nullptr, &port) == noErr && port;
    if (given) {
        GetPort(&saved);
        SetPort(reinterpret_cast<GrafPtr>(port));
    } else {
        GrafPtr current = nullptr;
        GetPort(&current);
        port = reinterpret_cast<CGrafPtr>(current);
    }
    CGContextRef context = nullptr;
    if (QDBeginCGContext(port, &context) == noErr && context) {
        CGContextSaveGState(context);
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextRestoreGState(context);
        CGContextFlush(context);
        QDEndCGContext(port, &context);
    }
    if (given) SetPort(saved);
    return true;
}

}  // namespace delayview
