#pragma once
// A TB control made at a window layout's box: x, y, width and height, then the rest of its
// constructor's arguments.
#include <tamblor/windowlayout.h>

#include <utility>

class TBEditor;

template <class Control, class... Rest>
Control* tbPlace(TBEditor* editor, const tamblor::Box& box, Rest&&... rest) {
    return new Control(editor, box.x, box.y, box.width, box.height, std::forward<Rest>(rest)...);
}
