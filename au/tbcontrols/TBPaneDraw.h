#pragma once
// The views' own pane paints nothing: its controls cover it.
#include <AUCarbonViewBase.h>
#include <Carbon/Carbon.h>

// True, having painted nothing, when the event is the draw of the view's own pane; false for any
// other event, which the caller passes on.
bool tbAnswerPaneDraw(AUCarbonViewBase& view, EventRef event);
