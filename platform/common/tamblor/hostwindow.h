#ifndef TAMBLOR_HOSTWINDOW_H
#define TAMBLOR_HOSTWINDOW_H
/* The window a host hands to an editor or view: a raster surface and a mouse.

   Plain C so that it crosses the boundary between the host and a bundle (each bundle links its
   own copy of the GUI layers). The host owns the record and its pixels; the GUI layer inside a
   bundle draws into the pixels, reads the mouse fields during its polling drag loops and calls
   advanceMouse from its idle hook so that a scripted mouse moves on. A GUI layer that attaches
   to the window puts itself into the client fields so the host can deliver clicks and ask for a
   full redraw. A host may also ask to be told of every text the client draws (textDrawn), to check
   that none is cut. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAMBLOR_HOSTWINDOW_MAGIC 0x54574e44u /* 'TWND' */
#define TAMBLOR_HOSTWINDOW_VERSION 2u

/* buttons */
#define TAMBLOR_MOUSE_LEFT 1u

/* modifiers, named after the Mac keys the editors were designed for */
#define TAMBLOR_MOD_SHIFT 1u
#define TAMBLOR_MOD_COMMAND 2u
#define TAMBLOR_MOD_OPTION 4u
#define TAMBLOR_MOD_CONTROL 8u

typedef struct TamblorHostWindow TamblorHostWindow;

/* One text as the GUI layer drew it, across only, in the pixels of the surface it went to (a
   control's own picture, which may be larger than the control, or the window). */
typedef struct TamblorDrawnText {
    const char* text;           /* UTF-8 */
    double left, right;         /* where the text starts and where its advance ends */
    double roomLeft, roomRight; /* what the surface, its clip and the text's own box show of it */
    /* the window rectangle of the control being drawn; all 0 when the layer cannot tell */
    int32_t controlLeft, controlTop, controlRight, controlBottom;
} TamblorDrawnText;

struct TamblorHostWindow {
    uint32_t magic;   /* TAMBLOR_HOSTWINDOW_MAGIC */
    uint32_t version; /* TAMBLOR_HOSTWINDOW_VERSION */

    /* ARGB32, premultiplied, native-endian 32-bit pixels (cairo's CAIRO_FORMAT_ARGB32 layout) */
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes per row */
    unsigned char* pixels;

    /* current mouse, in window pixels */
    int32_t mouseX;
    int32_t mouseY;
    uint32_t buttons;   /* TAMBLOR_MOUSE_* */
    uint32_t modifiers; /* TAMBLOR_MOD_* */

    /* host side: moves a scripted mouse on by one step; returns 0 when nothing is left to play
       (the button is then up). Null when the mouse is not scripted. */
    int (*advanceMouse)(TamblorHostWindow* window);
    void* host;

    /* client side: filled by the GUI layer that attaches to the window, cleared when it detaches */
    void* client;
    void (*clientMouseDown)(void* client, int32_t x, int32_t y);
    void (*clientDraw)(void* client);
    void (*clientIdle)(void* client);

    /* host side, optional: called for every text the client draws for this window. Null: not told. */
    void (*textDrawn)(TamblorHostWindow* window, const TamblorDrawnText* text);
};

/* True when p looks like a host window record of this version. */
static inline int tamblorIsHostWindow(const void* p) {
    const TamblorHostWindow* w = (const TamblorHostWindow*)p;
    return w && w->magic == TAMBLOR_HOSTWINDOW_MAGIC && w->version == TAMBLOR_HOSTWINDOW_VERSION;
}

#ifdef __cplusplus
}
#endif

#endif
