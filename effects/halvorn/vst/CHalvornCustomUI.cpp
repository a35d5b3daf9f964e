/*
 * Hands the shell's UI the process and the effect's first and last controls, twice.
 */
#include "CHalvornCustomUI.h"

#include "CVSTEditor.h"
#include "IHalvornProcess.h"
#include "dehiss.h"

CHalvornCustomUI::CHalvornCustomUI(IHalvornProcess* process)
    : CShellCustomUIOf(process, dehiss::kThreshold, dehiss::kTilt, dehiss::kThreshold, dehiss::kTilt) {}
