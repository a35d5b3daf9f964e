/*
 * Walks a table of control descriptions, builds the host control class that fits each row's kind
 * and hands the new object to the process.
 */
#include "ShellControls.h"

void addShellControls(CProcess& process, const ShellControlSpec* specs, int count) {
    using K = ShellControlSpec;
    for (int i = 0; i < count; ++i) {
        const ShellControlSpec& c = specs[i];
        switch (c.kind) {
        case K::onOff:
            // The default is a double for every kind; here 0.5 or more starts the switch on.
            process.AddControl(new CPluginControl_OnOff(c.id, c.name, c.defaultValue >= 0.5, c.automatable));
            break;
        case K::linear:
            process.AddControl(
                new CPluginControl_Linear(c.id, c.name, c.min, c.max, c.step, c.defaultValue, c.automatable));
            break;
        case K::linearGain:
            process.AddControl(
                new CPluginControl_LinearGain(c.id, c.name, c.min, c.max, c.step, c.defaultValue, c.automatable));
            break;
        case K::discrete:
            // The casts drop fractions, so 2.7 would become 2; the row's step is not used.
            process.AddControl(new CPluginControl_Discrete(c.id, c.name, int32_t(c.min), int32_t(c.max),
                                                           int32_t(c.defaultValue), c.automatable));
            break;
        case K::logTime:
            process.AddControl(new CPluginControl_LogTime(c.id, c.name, c.min, c.max, c.defaultValue, c.automatable));
            break;
        }
    }
}
