/*
 * Builds sub-views from description strings and passes drawing and clicks on to them. AddSubView
 * extracts a factory name, has the group look it up and keeps the view it makes, so the group must
 * outlive such calls.
 */
#include "CCustomView.h"

#include <cstring>

#include "CEffectGroup.h"

CNoResourceView::CNoResourceView(const CEffectGroup* group, int16_t width, int16_t height) : group_(group) {
    // The height comes before the width in this rectangle's field order.
    SetRect(PlugInRect{0, 0, height, width});
}

CNoResourceView::~CNoResourceView() = default;

// "!Knob[('NoID')]" gives "Knob"; an empty name, a missing '[' or a last character other than ']'
// gives "".
std::string CNoResourceView::FactoryName(const char* description) {
    if (!description || description[0] != '!') return "";
    const char* open = std::strchr(description, '[');
    if (!open || open == description + 1) return "";
    size_t len = std::strlen(open);
    if (len < 2 || open[len - 1] != ']') return "";
    return std::string(description + 1, open);
}

CCustomView* CNoResourceView::AddSubView(const char* description, PlugInRect rect) {
    std::string name = FactoryName(description);
    if (name.empty() || !group_) return nullptr;
    ViewFactory factory = group_->FindViewFactory(name);
    if (!factory) return nullptr;
    std::unique_ptr<CCustomView> view(factory());
    if (!view) return nullptr;
    view->SetRect(rect);
    subViews_.push_back(std::move(view));
    return subViews_.back().get();
}

CCustomView* CNoResourceView::GetSubView(int32_t i) const {
    return i >= 0 && i < int32_t(subViews_.size()) ? subViews_[size_t(i)].get() : nullptr;
}

void CNoResourceView::draw(PlugInRect update) {
    for (auto& v : subViews_)
        if (v->IsEnabled()) v->draw(update);
}

// The first enabled view that contains the point takes the click. Right and bottom edges lie
// outside.
void CNoResourceView::mouse(PlugInPoint where) {
    for (auto& v : subViews_) {
        PlugInRect r = v->GetRect();
        if (v->IsEnabled() && where.h >= r.left && where.h < r.right && where.v >= r.top && where.v < r.bottom) {
            v->mouse(where);
            return;
        }
    }
}
