/*
 * Hands frame, size and background straight to the offscreen base and keeps nothing more.
 */
#include "KTLDrawContext.h"

KTLDrawContext::KTLDrawContext(CFrame* frame, long width, long height, const CColor background)
    : COffscreenContext(frame, width, height, background) {}

KTLDrawContext::~KTLDrawContext() = default;
