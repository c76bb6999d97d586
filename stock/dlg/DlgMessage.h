// The program's skinned message dialog: a caption, a text of one or more lines, a picture for the
// kind of message and one or two picture buttons chosen by the message-box style bits; modal, it
// returns the id of the button pressed (8 when closed from the window's close box or Alt+F4).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/PngButtonEx.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/GdiPlus.h"

class CDlgMessage : public CDialog {
public:
    // With both texts given, they replace the default button texts (9230 and 9234).
    CDlgMessage(CWnd* parent, LPCWSTR firstButton = nullptr, LPCWSTR secondButton = nullptr);
    ~CDlgMessage() override;

    INT_PTR DoModal() override;

    CString m_strCaption;
    CString m_strText;
    UINT m_nStyle = 0;

    // What the dialog answers when its window is closed (close box, Alt+F4, the system menu).
    static constexpr int kClosedResult = 8;
    // The ids the two buttons return for the current style; the second is 0 with one button.
    int FirstResult() const;
    int SecondResult() const;

    // Tests see each dialog once it is up and press its buttons. Without a hook, a run with no
    // window system answers with the default button instead of waiting for a person.
    using ShowHook = std::function<void(CDlgMessage&)>;
    static void SetShowHook(ShowHook hook);

    CPngButtonEx m_btnFirst;
    CPngButtonEx m_btnSecond;

    // The lines shown, the picture resource of the style (0: none) and where it stands (client
    // coordinates; empty without a picture).
    const std::vector<CString>& Lines() const { return m_lines; }
    virtual UINT PictureId() const;
    virtual CRect PictureRect() const;
    // The text block: as wide as the widest line, centred in the body.
    CRect TextBlock() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    // Controls a caller adds to the body (a check box) stand on the body's ground.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

protected:
    LRESULT OnFirst(WPARAM, LPARAM);
    LRESULT OnSecond(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // The window's size for its text (lines, width and height); dialogs built on this one with
    // layouts of their own give their size here.
    virtual CSize LayOut();
    // Puts the buttons in their places for a client area of cx x cy.
    virtual void PlaceButtons(int cx, int cy);
    // What a dialog built on this one draws on the ground after the picture and the lines.
    virtual void PaintBody(CDC&) {}
    // The picture of a resource id, loaded once (null when the program has none).
    Gdiplus::Image* Picture(UINT id);
    // Skin colour kinds: 50 the ground, 91 the text.
    static COLORREF Kind(int kind);

    CFont m_textFont;
    int m_nWidth = 700;
    int m_nHeight = 200;

private:
    int LineWidth(CDC& dc, const CString& line) const;

    CWnd* m_pParent = nullptr;
    CString m_strFirst;
    CString m_strSecond;
    bool m_bCustomTexts = false;  // the caller gave both button texts
    std::vector<CString> m_lines;
    int m_nBlockWidth = 0;
    CBrush m_bodyBrush;
    std::vector<std::pair<UINT, std::unique_ptr<Gdiplus::Image>>> m_pictures;
};
