#pragma once
// Views inside the host's plug-in window. A plug-in derives its views from CCustomView and registers a factory
// for them with its group; the resource-free container view builds them from description strings.
#include <memory>
#include <string>
#include <vector>

#include "rtastypes.h"

class CEffectGroup;

class CCustomView {
public:
    CCustomView() = default;
    virtual ~CCustomView() = default;
    CCustomView(const CCustomView&) = delete;
    CCustomView& operator=(const CCustomView&) = delete;

    virtual void draw(PlugInRect /*update*/) {}
    virtual void mouse(PlugInPoint /*where*/) {}

    void SetRect(PlugInRect r) { rect_ = r; }
    PlugInRect GetRect() const { return rect_; }
    void SetEnable(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

private:
    PlugInRect rect_{0, 0, 0, 0};
    bool enabled_ = true;
};

// A container without layout resources: a size, and sub-views made from descriptions "!FactoryName[('NoID')]"
// through the view factories the group registered. It owns its sub-views and passes draw and mouse to them.
class CNoResourceView : public CCustomView {
public:
    CNoResourceView(const CEffectGroup* group, int16_t width, int16_t height);
    ~CNoResourceView() override;

    // The new sub-view, or null when the description is malformed or names no registered factory.
    CCustomView* AddSubView(const char* description, PlugInRect rect);
    int32_t GetNumSubViews() const { return int32_t(subViews_.size()); }
    CCustomView* GetSubView(int32_t i) const;

    void draw(PlugInRect update) override;
    void mouse(PlugInPoint where) override;

    // The factory name of a description, or "" when it does not have the form above.
    static std::string FactoryName(const char* description);

private:
    const CEffectGroup* group_;
    std::vector<std::unique_ptr<CCustomView>> subViews_;
};
