#pragma once
// The library view inside the binaural plug-in window.
#include "CShellView.h"

class CBinauralNoUIView : public CShellView {
public:
    static CCustomView* create();
};
