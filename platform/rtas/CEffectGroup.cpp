/*
 * Collects what a plug-in declares about itself and answers lookups by index or name. initialize
 * calls createEffectTypes, the hook where a derived group can add its types.
 */
#include "CEffectGroup.h"

CEffectGroup::CEffectGroup() = default;
CEffectGroup::~CEffectGroup() = default;

void CEffectGroup::DefineManufacturerNamesAndID(const char* makerName, OSType manufacturer) {
    maker_ = makerName ? makerName : "";
    manufacturer_ = manufacturer;
}

void CEffectGroup::DefinePlugInNamesAndVersion(const char* names, int32_t version) {
    names_ = names ? names : "";
    version_ = version;
}

// Takes ownership, so the caller must not delete type afterwards; null is ignored.
void CEffectGroup::AddEffectType(CEffectTypeRTAS* type) {
    if (type) types_.emplace_back(type);
}

// A repeated name replaces its factory in place, which keeps names unique and their order stable.
void CEffectGroup::RegisterViewFactory(const char* name, ViewFactory factory) {
    if (!name || !factory) return;
    for (auto& v : views_)
        if (v.first == name) {
            v.second = factory;
            return;
        }
    views_.emplace_back(name, factory);
}

void CEffectGroup::initialize() { createEffectTypes(); }

CEffectTypeRTAS* CEffectGroup::GetType(int32_t index) const {
    return index >= 0 && index < int32_t(types_.size()) ? types_[size_t(index)].get() : nullptr;
}

// An unknown name gives null, which AddSubView passes on as a null view.
ViewFactory CEffectGroup::FindViewFactory(const std::string& name) const {
    for (const auto& v : views_)
        if (v.first == name) return v.second;
    return nullptr;
}

std::string CEffectGroup::GetViewNames() const {
    std::string s;
    for (const auto& v : views_) {
        if (!s.empty()) s += '\n';
        s += v.first;
    }
    return s;
}
