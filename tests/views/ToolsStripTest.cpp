// The chart tool strip's frame: a one-pixel outline in the skin's frame colour, seen on either
// skin and after a skin switch while the strip stands.
#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "views/ToolsView.h"

namespace {

TEST(ToolsStrip, TheFrameIsTheSkinsFrameColourOnEitherSkin) {
    CColorManager* cm = CColorManager::GetInstance();
    CConfig* cfg = CConfig::GetInstance();
    const int savedColours = cm->m_nSkin, savedConfig = cfg->m_nSkin;
    HostWnd host(400, 60);
    CToolsWnd strip;
    ASSERT_TRUE(strip.CreateStrip(&host));
    strip.MoveWindow(0, 0, 300, CToolsWnd::kHeight);
    strip.ShowWindow(SW_SHOW);
    for (int skin : {0, 1, 0}) {
        SCOPED_TRACE(skin);
        cm->m_nSkin = skin;
        cfg->m_nSkin = skin;
        strip.ApplySkin();
        const Pic pic = Picture(strip);
        const COLORREF frame = cm->GetColor(2), back = pic.At(260, CToolsWnd::kHeight / 2);
        ASSERT_NE(frame, back) << "the frame stands out from the strip";
        for (const POINT p : {POINT{0, 0}, POINT{260, 0}, POINT{0, CToolsWnd::kHeight / 2}, POINT{260, CToolsWnd::kHeight - 1}})
            EXPECT_EQ(pic.At(p.x, p.y), frame) << p.x << "," << p.y;
    }
    cm->m_nSkin = savedColours;
    cfg->m_nSkin = savedConfig;
}

}  // namespace
