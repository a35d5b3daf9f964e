/*
 * Describes the plug-in to an RTAS host: maker, names, the view factory and one effect type, whose
 * processes createMatrixProcessRTAS makes.
 */
#include "CMatrixGroup.h"

#include "CMatrixProcess.h"
#include "CMatrixView.h"

CMatrixGroup::CMatrixGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    DefinePlugInNamesAndVersion("Tamblor +matrix\n+matrix\n+mtx", 1);
    AddGroupProperty(14);
}

void CMatrixGroup::initialize() {
    CEffectGroup::initialize();
    // Must stay the same string that CMatrixProcess::viewName returns.
    RegisterViewFactory("MatrixView", &CMatrixView::create);
}

void CMatrixGroup::createEffectTypes() {
    auto* type = new CEffectTypeRTAS(FourCC("+mtx"), FourCC("+mtx"), 512);
    type->DefineTypeNames("Tamblor +matrix\n+matrix\n+mtx");
    type->SetOptionWord(6);
    for (int32_t property : {8, 48, 30}) type->AddProperty(property);
    type->DefineStemFormats(1, 1, 0);
    type->SetProcessFactory(&createMatrixProcessRTAS);
    type->SetPageTables("MatrixPageTables");
    AddEffectType(type);
}

// The caller receives a new group on every call.
CEffectGroup* CreateEffectGroup() { return new CMatrixGroup; }
