#pragma once
// The library view inside the phase scope's window, registered under the scope's own name.
#include "CShellView.h"

class COrvaneView : public CShellView {
public:
    static CCustomView* create();
};
