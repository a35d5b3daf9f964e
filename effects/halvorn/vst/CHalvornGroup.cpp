/*
 * Describes the plug-in to an RTAS host: the constructor sets maker and names, initialize adds a
 * view factory after the base class's own setup, and createEffectTypes registers a mono and a
 * stereo type, both creating their processes through createHalvornProcessRTAS.
 */
#include "CHalvornGroup.h"

#include "CHalvornProcess.h"
#include "CShellView.h"

CHalvornGroup::CHalvornGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    DefinePlugInNamesAndVersion("Tamblor +halvorn\n+halvorn\n+hvn", 1);
    AddGroupProperty(14);
}

void CHalvornGroup::initialize() {
    CEffectGroup::initialize();
    RegisterViewFactory("NoUIView", &CShellView::create);
}

void CHalvornGroup::createEffectTypes() {
    // Mono in, mono out; then stereo in, stereo out.
    const struct {
        OSType code;
        int32_t format;
    } types[] = {{FourCC("+hv1"), 0}, {FourCC("+hv2"), 1}};
    // Both types share the product code and names; only the type code and the stem format, passed
    // for input and output alike, differ.
    for (const auto& t : types) {
        auto* type = new CEffectTypeRTAS(FourCC("+hvn"), t.code, 2);
        type->DefineTypeNames("Tamblor +halvorn\n+halvorn\n+hvn");
        type->SetOptionWord(6);
        type->AddProperty(8);
        type->AddProperty(48);
        type->AddProperty(30);
        type->DefineStemFormats(t.format, t.format, 0);
        type->SetProcessFactory(&createHalvornProcessRTAS);
        type->SetPageTables("HalvornPageTables");
        AddEffectType(type);
    }
}

CEffectGroup* CreateEffectGroup() { return new CHalvornGroup; }
