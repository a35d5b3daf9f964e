#pragma once
// The library view inside the skelwing plug-in window, registered under skelwing's own name.
#include "CShellView.h"

class CSkelwingView : public CShellView {
public:
    static CCustomView* create();
};
