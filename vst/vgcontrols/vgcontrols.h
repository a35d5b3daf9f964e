#pragma once
// The VG controls of the VST/RTAS editors.
#include "KTLDrawContext.h"
#include "VGBottomLabel.h"
#include "VGControl.h"
#include "VGEnvelope.h"
#include "VGGrommetKnob.h"
#include "VGKnobBase.h"
#include "VGLogo.h"
#include "VGSimpleLabel.h"
#include "VGSpect.h"
#include "VGTargetButton.h"
#include "VGTextButton.h"
#include "VGVertMeter.h"
