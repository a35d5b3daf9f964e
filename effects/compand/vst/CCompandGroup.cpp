/*
 * Describes the compander to RTAS hosts: the constructor sets names and ids, initialize adds the
 * view factory, and createEffectTypes adds a mono and a stereo type.
 */
#include "CCompandGroup.h"

#include "CCompandProcess.h"
#include "CCompandView.h"

CCompandGroup::CCompandGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    DefinePlugInNamesAndVersion("Tamblor +compand\n+compand\n+cmp", 1);
    AddGroupProperty(14);
}

void CCompandGroup::initialize() {
    CEffectGroup::initialize();
    RegisterViewFactory("CompandView", &CCompandView::create);
}

void CCompandGroup::createEffectTypes() {
    struct TypeSpec {
        OSType code;
        const char* names;
        int format;
    };
    // Mono in and out, then stereo in and out.
    const TypeSpec types[] = {
        {FourCC("+cp1"), "Tamblor +compand\n+compand\n+cmp", 0},
        {FourCC("+cp2"), "Tamblor +compand\n+compand\n+cby", 1},
    };
    // Both types share one process factory, so the process itself tells mono from stereo, by its
    // channel count in setUpEffect.
    for (const TypeSpec& t : types) {
        auto* type = new CEffectTypeRTAS(FourCC("qxcm"), t.code, 2);
        type->DefineTypeNames(t.names);
        type->SetOptionWord(6);
        type->AddProperty(8);
        type->AddProperty(48);
        type->AddProperty(30);
        type->DefineStemFormats(t.format, t.format, 0);
        type->SetProcessFactory(&createCompandProcessRTAS);
        type->SetPageTables("CompandPageTables");
        AddEffectType(type);
    }
}

// Each call allocates a new group and keeps no pointer to it here.
CEffectGroup* CreateEffectGroup() { return new CCompandGroup; }
