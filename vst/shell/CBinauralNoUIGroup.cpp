/*
 * Describes the plug-in to an RTAS host and registers the functions that create its view and its
 * process. The host's entry point returns the group, and the effect type built here carries the
 * process factory.
 */
#include "CBinauralNoUIGroup.h"

#include "CBinauralNoUIProcess.h"
#include "CBinauralNoUIView.h"

CBinauralNoUIGroup::CBinauralNoUIGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    // Each name is given in successively shorter forms, separated by newlines.
    DefinePlugInNamesAndVersion("Tamblor +binaural\n+binaural\n+bin", 1);
    AddGroupProperty(14);
}

void CBinauralNoUIGroup::initialize() {
    CEffectGroup::initialize();
    RegisterViewFactory("NoUIView", &CBinauralNoUIView::create);
}

void CBinauralNoUIGroup::createEffectTypes() {
    auto* type = new CEffectTypeRTAS(FourCC("+bin"), FourCC("+bin"), 512);
    type->DefineTypeNames("Tamblor +binaural\n+binaural\n+bin");
    type->SetOptionWord(6);
    type->AddProperty(8);
    type->AddProperty(48);
    type->DefineStemFormats(0, 1, 0);
    type->SetProcessFactory(&createBinauralNoUIProcessRTAS);
    type->SetPageTables("BinauralPageTables");
    AddEffectType(type);
}

CEffectGroup* CreateEffectGroup() { return new CBinauralNoUIGroup; }
