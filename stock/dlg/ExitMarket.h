// The question asked before the program quits ("是否退出平台"): OK quits (1), Cancel, Esc or
// closing the window stays (2). It is built on the message dialog (its buttons, skin colours and
// test hook) with a layout of its own: the quit picture and the question beside it.
#pragma once

#include "dlg/DlgMessage.h"

class CExitMarket : public CDlgMessage {
public:
    explicit CExitMarket(CWnd* parent);
    static bool IsExitQuestion(const CDlgMessage& dlg);

    static constexpr UINT kPicture = 695;

    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    UINT PictureId() const override { return kPicture; }
    CRect PictureRect() const override;
    // Where the question is written (client coordinates).
    CRect QuestionRect() const;

protected:
    CSize LayOut() override;
    void PlaceButtons(int cx, int cy) override;
    void PaintBody(CDC& dc) override;

private:
    CFont m_questionFont;
    int m_nQuestionWidth = 0;
};
