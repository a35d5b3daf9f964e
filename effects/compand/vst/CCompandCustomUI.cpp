/*
 * Ties the compander's window to its process, passing the same two control constants twice.
 */
#include "CCompandCustomUI.h"

#include "CCompandVSTEditor.h"
#include "ICompandProcess.h"
#include "compand.h"

CCompandCustomUI::CCompandCustomUI(ICompandProcess* process)
    : CShellCustomUIOf(process, compand::kRatio, compand::kStereoLinked, compand::kRatio, compand::kStereoLinked) {}
