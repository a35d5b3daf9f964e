/*
 * Claims the draw event of one given control, opening and closing a Quartz context on the port
 * without painting anything. tbAnswerPaneDraw applies this to the view's own pane and finishes
 * with a flush.
 */
#include "TBPaneDraw.h"

bool tbTakePaneDraw(ControlRef pane, EventRef event, TBPaneFinish finish) {
    if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw) return false;
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) !=
            noErr ||
        !control || control != pane)
        return false;
    CGrafPtr port = nullptr;
    GrafPtr saved = nullptr;
    const bool given =
        GetEventParameter(event, kEventParamGrafPort, typeGrafPtr, nullptr, sizeof port, nullptr, &port) == noErr &&
        port;
    // A port named by the event is made current only for this call; otherwise the current port is
    // used and nothing needs restoring.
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
        if (finish == TBPaneFinish::synchronize) SyncCGContextOriginWithPort(context, port);
        CGContextSaveGState(context);
        // No fill follows: the colour is set inside a saved graphics state and dropped with it.
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextRestoreGState(context);
        if (finish == TBPaneFinish::synchronize)
            CGContextSynchronize(context);
        else
            CGContextFlush(context);
        QDEndCGContext(port, &context);
    }
    if (given) SetPort(saved);
    // The event counts as handled even when no context could be opened.
    return true;
}

bool tbAnswerPaneDraw(AUCarbonViewBase& view, EventRef event) {
    return tbTakePaneDraw(view.GetCarbonPane(), event, TBPaneFinish::flush);
}
