#pragma once
// The plug-in's description to the host: maker, names, effect types and view factories. The library makes one
// group per loaded bundle through the bundle's CreateEffectGroup and deletes it at CloseMachOPlugIn.
#include <memory>
#include <string>
#include <vector>

#include "CEffectTypeRTAS.h"
#include "rtastypes.h"

class CCustomView;
typedef CCustomView* (*ViewFactory)();

class CEffectGroup {
public:
    CEffectGroup();
    virtual ~CEffectGroup();
    CEffectGroup(const CEffectGroup&) = delete;
    CEffectGroup& operator=(const CEffectGroup&) = delete;

    void DefineManufacturerNamesAndID(const char* makerName, OSType manufacturer);
    void DefinePlugInNamesAndVersion(const char* names, int32_t version);
    void AddGroupProperty(int32_t property) { properties_.push_back(property); }
    void AddEffectType(CEffectTypeRTAS* type);  // the group owns it
    void RegisterViewFactory(const char* name, ViewFactory factory);

    // The library's initialisation: asks for the effect types. Overrides call it first.
    virtual void initialize();
    virtual void createEffectTypes() {}

    virtual bool WantsMIDI() const { return false; }
    const std::string& GetMakerName() const { return maker_; }
    OSType GetManufacturer() const { return manufacturer_; }
    const std::string& GetPlugInNames() const { return names_; }
    int32_t GetVersion() const { return version_; }
    const std::vector<int32_t>& GetProperties() const { return properties_; }
    int32_t GetNumTypes() const { return int32_t(types_.size()); }
    CEffectTypeRTAS* GetType(int32_t index) const;
    ViewFactory FindViewFactory(const std::string& name) const;
    std::string GetViewNames() const;  // newline separated

private:
    std::string maker_, names_;
    OSType manufacturer_ = 0;
    int32_t version_ = 0;
    std::vector<int32_t> properties_;
    std::vector<std::unique_ptr<CEffectTypeRTAS>> types_;
    std::vector<std::pair<std::string, ViewFactory>> views_;
};

// A group whose processes take MIDI input.
class CEffectGroupMIDI : public CEffectGroup {
public:
    bool WantsMIDI() const override { return true; }
};

// Provided by each bundle: a new group, or an exception / null when it cannot be made.
CEffectGroup* CreateEffectGroup();
