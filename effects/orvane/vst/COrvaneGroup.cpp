/*
 * Describes the plug-in to an RTAS host: names in the constructor, the view factory in
 * initialize(), and one effect type, with its process factory, in createEffectTypes().
 */
#include "COrvaneGroup.h"

#include "COrvaneProcess.h"
#include "COrvaneView.h"

COrvaneGroup::COrvaneGroup() {
    DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
    DefinePlugInNamesAndVersion("Tamblor +orvane\n+orvane\n+ozr", 1);
    AddGroupProperty(14);
}

void COrvaneGroup::initialize() {
    CEffectGroup::initialize();
    // This string has to match what COrvaneProcess::viewName() returns, so change the two
    // together.
    RegisterViewFactory("OrvaneView", &COrvaneView::create);
}

void COrvaneGroup::createEffectTypes() {
    auto* type = new CEffectTypeRTAS(FourCC("+ozr"), FourCC("+ozr"), 512);
    type->DefineTypeNames("Tamblor +orvane\n+orvane\n+ozr");
    type->SetOptionWord(6);
    type->AddProperty(8);
    type->AddProperty(48);
    type->DefineStemFormats(1, 1, 0);
    type->SetProcessFactory(&createOrvaneProcessRTAS);
    type->SetPageTables("OrvanePageTables");
    AddEffectType(type);
}

CEffectGroup* CreateEffectGroup() { return new COrvaneGroup; }
