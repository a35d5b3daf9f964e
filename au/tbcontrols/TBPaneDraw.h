#pragma once
// The draw event of a view's own pane: the views take it and paint nothing (their controls cover the
// pane), only opening and closing a graphics context on the port as the event asks.
#include <Carbon/Carbon.h>

// How the context is finished: flushed, or synchronized after its origin was synced with the port.
enum class TBPaneFinish { flush, synchronize };

// True when `event` was the draw of `pane` and has been handled; false for any other event.
bool tbTakePaneDraw(ControlRef pane, EventRef event, TBPaneFinish finish);

#include <AUCarbonViewBase.h>

// The same for a view's own pane, finished by a flush.
bool tbAnswerPaneDraw(AUCarbonViewBase& view, EventRef event);
