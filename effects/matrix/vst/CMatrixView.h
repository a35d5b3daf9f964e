#pragma once
// The library view inside the matrix plug-in window, registered under the matrix's own name.
#include "CShellView.h"

class CMatrixView : public CShellView {
public:
    static CCustomView* create();
};
