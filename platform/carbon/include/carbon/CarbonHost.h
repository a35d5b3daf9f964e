#pragma once
// How a window meets the program around it: a host's window record, the mouse, and hooks for tests.
#include <Carbon/Carbon.h>
#include <tamblor/hostwindow.h>

#include <string>

namespace carbon {

// A window drawing straight into the host's pixels at global position (0, 0). The host's clicks
// become Carbon mouse events (see DeliverMouse); while the button is down the window polls the
// host's mouse, sends the drags to the window and always ends with a mouse-up to the same window,
// wherever the button was released. Idle and draw requests from the host pump the run loop and
// redraw what was invalidated. DisposeWindow detaches it.
OSStatus CreateWindowForHost(TamblorHostWindow* host, WindowRef* outWindow);
TamblorHostWindow* GetWindowHost(WindowRef window);

// One mouse event at window-port coordinates (x, y), which may lie outside the window.
// kEventMouseDown goes to the window's handlers and, when they leave it, to the control under the
// mouse as a click. kEventMouseDragged and kEventMouseUp go to the window's handlers with the
// window as parameter. Returns the result of the last handler asked.
OSStatus DeliverMouse(WindowRef window, UInt32 kind, int x, int y, UInt32 modifiers = 0);

// One full press: mouse-down at (x, y), then drags and the release as the host's mouse reports
// them through advanceMouse (immediately released when the host has no scripted mouse).
void TrackHostPress(WindowRef window, int x, int y);

// The run loop work done between mouse steps and on idle: timers and listener callbacks, then
// the window's pending redraws.
void RunIdle(WindowRef window);

}  // namespace carbon

namespace carbon::testing {

// The next `count` class registrations fail with `error` (0 restores normal behaviour).
void FailRegistrations(int count, OSStatus error);
// The next `count` CreateCustomControl calls fail.
void FailControlCreation(int count);
// What Gestalt answers for the system version; fails when `available` is false.
void SetSystemVersion(SInt32 version, bool available = true);
bool IsClassRegistered(const std::string& name);
int RegisteredClassCount();
int LiveControlCount();
int LiveHandlerCount();
int LiveRegionCount();

}  // namespace carbon::testing
