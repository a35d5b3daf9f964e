#pragma once
// An editor's frame checked control by control, in the order the frame holds them: each one's tag and
// rectangle (left, top, right, bottom).
#include <gtest/gtest.h>

#include <initializer_list>

#include "vstgui.h"

namespace tamblor::test {

struct FramePlace {
    long tag;
    CRect rect;
};

inline void expectFramePlaces(CFrame* frame, std::initializer_list<FramePlace> places) {
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->getNbViews(), long(places.size()));
    long i = 0;
    for (const FramePlace& p : places) {
        SCOPED_TRACE(testing::Message() << "control " << i << ", tag " << p.tag);
        auto* c = dynamic_cast<CControl*>(frame->getView(i++));
        ASSERT_NE(c, nullptr);
        CRect r;
        c->getViewSize(r);
        EXPECT_EQ(c->getTag(), p.tag);
        EXPECT_EQ((std::vector<long>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<long>{p.rect.left, p.rect.top, p.rect.right, p.rect.bottom}));
    }
}

}  // namespace tamblor::test
