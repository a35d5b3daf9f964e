/*
 * Constructs the custom UI by forwarding its process and four fixed numbers to CShellCustomUIOf.
 */
#include "CSkelwingCustomUI.h"

#include "CSkelwingVSTEditor.h"
#include "ISkelwingProcess.h"
#include "Skelwing.h"

CSkelwingCustomUI::CSkelwingCustomUI(ISkelwingProcess* process) : CShellCustomUIOf(process, 1, 9, 1, 8) {}
