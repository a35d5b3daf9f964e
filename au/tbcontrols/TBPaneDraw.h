#pragma once
// The draw event of a view's own pane: the controls cover the pane, so it is answered as handled with
// nothing painted. Views call this first from their HandleEvent.
#include <AUCarbonViewBase.h>
#include <Carbon/Carbon.h>

// True when `event` is the draw of `view`'s pane and has been answered.
bool tbAnswerPaneDraw(AUCarbonViewBase& view, EventRef event);
