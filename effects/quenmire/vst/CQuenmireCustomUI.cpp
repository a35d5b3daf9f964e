/*
 * Passes the process and the first and last effect controls to the shell.
 */
#include "CQuenmireCustomUI.h"

#include "CVSTEditor.h"
#include "IQuenmireProcess.h"
#include "quenmire.h"

CQuenmireCustomUI::CQuenmireCustomUI(IQuenmireProcess* process)
    : CShellCustomUIOf(process, quenmire::kDepth, quenmire::kLfoRate, quenmire::kDepth, quenmire::kLfoRate) {}
