#pragma once
// The library view inside the compander window, registered under the compander's own name.
#include "CShellView.h"

class CCompandView : public CShellView {
public:
    static CCustomView* create();
};
