/*
 * Ties the shell's custom UI to the display parameter alone, while highlights go unrestricted.
 */
#include "COrvaneCustomUI.h"

#include <cstdint>

#include "COrvaneVSTEditor.h"
#include "IOrvaneProcess.h"
#include "orvane.h"

COrvaneCustomUI::COrvaneCustomUI(IOrvaneProcess* process)
    : CShellCustomUIOf(process, orvane::kDisplay, orvane::kDisplay, INT32_MIN, INT32_MAX) {}
