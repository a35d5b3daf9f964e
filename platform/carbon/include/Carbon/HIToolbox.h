#pragma once
// Carbon events, toolbox object classes, custom controls and windows.
//
// Windows are non-compositing: a control's bounds are rectangles in its window's port, and so are
// the rectangles HIViewGetBounds reports. Value changes reach the control's handlers at once, and
// only when the value really changes.
#include <CoreFoundation/CoreFoundation.h>
#include <Carbon/MacBase.h>
#include <Carbon/Quartz.h>
#include <Carbon/QuickDraw.h>

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueToolboxObjectClassRef* ToolboxObjectClassRef;
typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef HIViewRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueCollection* Collection;
typedef UInt32 EventParamName;
typedef UInt32 EventParamType;
typedef UInt32 WindowRegionCode;
typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef SInt16 ControlPartCode;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef callRef, EventRef event, void* userData);
typedef EventHandlerProcPtr EventHandlerUPP;

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

typedef CGPoint HIPoint;
typedef CGRect HIRect;

// Handler results
enum : OSStatus {
    eventNotHandledErr = -9874,
    eventClassIncorrectErr = -9864,
    eventKindIncorrectErr = -9869,
    eventParameterNotFoundErr = -9870,
    eventHandlerAlreadyInstalledErr = -9876,
    errInvalidWindowRef = -5600,
    errUnknownControl = -30584,
};

// Event classes, kinds and parameters
enum : UInt32 {
    kEventClassMouse = CarbonCode("mous"),
    kEventClassControl = CarbonCode("cntl"),
    kEventClassWindow = CarbonCode("wind"),

    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,

    kEventControlHit = 1,
    kEventControlDraw = 4,
    kEventControlClick = 13,
    kEventControlValueFieldChanged = 151,

    kEventWindowDrawContent = 2,

    kEventParamDirectObject = CarbonCode("----"),
    kEventParamMouseLocation = CarbonCode("mloc"),
    kEventParamWindowRef = CarbonCode("wind"),
    kEventParamGrafPort = CarbonCode("graf"),
    kEventParamKeyModifiers = CarbonCode("kmod"),
    kEventParamMouseButton = CarbonCode("mbtn"),
    kEventParamControlPart = CarbonCode("cprt"),
    kEventParamCGContextRef = CarbonCode("cntx"),

    typeControlRef = CarbonCode("ctrl"),
    typeHIPoint = CarbonCode("hipt"),
    typeWindowRef = CarbonCode("wind"),
    typeGrafPtr = CarbonCode("graf"),
    typeUInt32 = CarbonCode("magn"),
    typeMouseButton = CarbonCode("mbtn"),
    typeControlPartCode = CarbonCode("cprt"),
    typeCGContextRef = CarbonCode("cntx"),
};

// Modifier bits of kEventParamKeyModifiers
enum : UInt32 {
    cmdKey = 1u << 8,
    shiftKey = 1u << 9,
    optionKey = 1u << 11,
    controlKey = 1u << 12,
};

// Events
OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 kind, EventTime when, UInt32 flags,
                     EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data);
// eventParameterNotFoundErr when absent; errAECoercionFail for another type; paramErr when the
// buffer is smaller than the data.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           UInt32 bufferSize, UInt32* actualSize, void* data);

// Targets and handlers. Handlers run newest first; one that answers eventNotHandledErr passes the
// event on, and an unhandled event travels from a control to its window and then the application.
EventTargetRef GetApplicationEventTarget();
EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetControlEventTarget(ControlRef control);
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// Toolbox object classes. A name can be registered once; a class with live instances cannot be
// unregistered (fBsyErr).
OSStatus RegisterToolboxObjectClass(CFStringRef classID, ToolboxObjectClassRef baseClass, UInt32 numEvents,
                                    const EventTypeSpec* events, EventHandlerUPP handler, void* userData,
                                    ToolboxObjectClassRef* outClass);
OSStatus UnregisterToolboxObjectClass(ToolboxObjectClassRef classRef);

// Controls
enum : UInt32 { kControlDefProcPtr = 0, kControlDefObjectClass = 1 };
struct ControlDefSpec {
    UInt32 defType;
    union {
        void* defProc;
        ToolboxObjectClassRef classRef;
    } u;
};
enum : UInt32 { kControlSupportsEmbedding = 1u << 1 };

OSStatus CreateCustomControl(WindowRef owner, const Rect* bounds, const ControlDefSpec* def, Collection initData,
                             ControlRef* outControl);
OSStatus CreateUserPaneControl(WindowRef owner, const Rect* bounds, UInt32 features, ControlRef* outControl);
OSStatus CreateRootControl(WindowRef window, ControlRef* outControl);
OSStatus GetRootControl(WindowRef window, ControlRef* outControl);
OSStatus EmbedControl(ControlRef control, ControlRef container);
ControlRef HIViewGetSuperview(HIViewRef view);
void DisposeControl(ControlRef control);
SInt32 GetControl32BitValue(ControlRef control);
SInt32 GetControl32BitMinimum(ControlRef control);
SInt32 GetControl32BitMaximum(ControlRef control);
// The value is kept within minimum..maximum; a change of it sends kEventControlValueFieldChanged.
void SetControl32BitValue(ControlRef control, SInt32 value);
void SetControl32BitMinimum(ControlRef control, SInt32 value);
void SetControl32BitMaximum(ControlRef control, SInt32 value);
void SetControlReference(ControlRef control, SRefCon data);
SRefCon GetControlReference(ControlRef control);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
WindowRef GetControlOwner(ControlRef control);
Boolean IsControlVisible(ControlRef control);
OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean draw);
void Draw1Control(ControlRef control);
OSStatus HIViewGetBounds(HIViewRef view, HIRect* outRect);
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect);
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay);
// The topmost visible control under a point of the window's port, or null.
ControlRef FindControlUnderMouse(Point where, WindowRef window, ControlPartCode* part);

// Windows
enum : WindowRegionCode {
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33,
    kWindowGlobalPortRgn = 40,
};
enum : WindowClass { kDocumentWindowClass = 6, kPlainWindowClass = 13 };
enum : WindowAttributes { kWindowNoAttributes = 0, kWindowCompositingAttribute = 1u << 19 };

// A window of the given global content rectangle with its own pixels. Compositing is refused.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
void DisposeWindow(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* globalBounds);
void MoveWindow(WindowRef window, short hGlobal, short vGlobal, Boolean front);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
// Draws every visible control of the window, in embedding order.
void DrawControls(WindowRef window);
// Redraws what was invalidated (clipped to it) and validates it; false when nothing was invalid.
Boolean UpdateWindow(WindowRef window);
OSStatus GetWindowInvalidBounds(WindowRef window, Rect* bounds);

// System information
enum : OSType { gestaltSystemVersion = CarbonCode("sysv") };
OSErr Gestalt(OSType selector, SInt32* response);
