/*
 * Describes the plug-in to RTAS hosts: the constructor sets the maker and product names,
 * initialize adds a view factory on top of the base set-up, and createEffectTypes adds a mono and
 * a stereo type that share one process factory.
 */
#include "CQuenmireGroup.h"

#include "CQuenmireProcess.h"
#include "CShellView.h"

CQuenmireGroup::CQuenmireGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    DefinePlugInNamesAndVersion("Tamblor +quenmire\n+quenmire\n+qnm", 1);
    AddGroupProperty(14);
}

void CQuenmireGroup::initialize() {
    CEffectGroup::initialize();
    RegisterViewFactory("NoUIView", &CShellView::create);
}

void CQuenmireGroup::createEffectTypes() {
    // Mono in, mono out; then stereo in, stereo out.
    const struct {
        OSType code;
        // Passed as both input and output format, so each type has as many channels out as in.
        int32_t format;
    } types[] = {{FourCC("+qn1"), 0}, {FourCC("+qn2"), 1}};
    for (const auto& t : types) {
        auto* type = new CEffectTypeRTAS(FourCC("+qnm"), t.code, 1);
        type->DefineTypeNames("Tamblor +quenmire\n+quenmire\n+qnm");
        type->SetOptionWord(6);
        type->AddProperty(8);
        type->AddProperty(48);
        type->AddProperty(30);
        type->DefineStemFormats(t.format, t.format, 0);
        type->SetProcessFactory(&createQuenmireProcessRTAS);
        type->SetPageTables("QuenmirePageTables");
        AddEffectType(type);
    }
}

CEffectGroup* CreateEffectGroup() { return new CQuenmireGroup; }
