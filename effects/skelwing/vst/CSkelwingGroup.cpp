/*
 * Describes the plug-in to an RTAS host. CreateEffectGroup hands out the group, whose constructor
 * sets the names and whose createEffectTypes adds a mono and a stereo type sharing one process
 * factory. The view name registered in initialize must match the one CSkelwingProcess::viewName
 * returns.
 */
#include "CSkelwingGroup.h"

#include "CSkelwingProcess.h"
#include "CSkelwingView.h"

CSkelwingGroup::CSkelwingGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    DefinePlugInNamesAndVersion("Tamblor +skelwing\n+skelwing\n+skw", 1);
    AddGroupProperty(14);
}

void CSkelwingGroup::initialize() {
    CEffectGroup::initialize();
    RegisterViewFactory("SkelwingView", &CSkelwingView::create);
}

void CSkelwingGroup::createEffectTypes() {
    // Configuration 0 is mono in and out, 1 stereo in and out.
    for (int32_t configuration = 0; configuration < 2; ++configuration) {
        // Each type needs its own code, so that the two can be told apart.
        const OSType code = configuration == 0 ? FourCC("+sk1") : FourCC("+sk2");
        auto* type = new CEffectTypeRTAS(FourCC("+skw"), code, 16);
        type->DefineTypeNames("Tamblor +skelwing");
        type->SetOptionWord(6);
        type->AddProperty(8);
        type->AddProperty(48);
        type->DefineStemFormats(configuration, configuration, 0);
        type->SetProcessFactory(&createSkelwingProcessRTAS);
        type->SetPageTables("SkelwingPageTables");
        AddEffectType(type);
    }
}

CEffectGroup* CreateEffectGroup() { return new CSkelwingGroup; }
