// The default cell of one region of a grid (neither fixed, fixed column, fixed row, both): the
// colours, font, format, margin and size that cells of the region fall back to.
#pragma once

#include "grid/GridCell.h"

class CGridDefaultCell : public CGridCell {
public:
    CGridDefaultCell();
    ~CGridDefaultCell() override;

    void SetData(LPARAM) override {}
    void SetState(DWORD) override {}
    void SetCoords(int, int) override {}
    void SetSelBackClr(COLORREF c) override { m_crDefSelBkClr = c; }
    void SetFont(const LOGFONT* lf) override;
    DWORD GetState() const override { return CGridCell::GetState() | GVIS_READONLY; }
    const LOGFONT* GetFont() const override;
    CFont* GetFontObject() const override;
    DWORD GetFormat() const override { return m_nFormat; }
    UINT GetMargin() const override { return m_nMargin; }
    CGridDefaultCell* GetDefaultCell() const override { return nullptr; }

    virtual int GetDefaultFlag() const { return m_nDefaultFlag; }
    virtual void SetDefaultFlag(int f) { m_nDefaultFlag = f; }
    virtual int GetWidth() const { return m_Size.cx; }
    virtual int GetHeight() const { return m_Size.cy; }
    virtual void SetWidth(int w) { m_Size.cx = w; }
    virtual void SetHeight(int h) { m_Size.cy = h; }
    virtual COLORREF GetDefSelBackClr() const { return m_crDefSelBkClr; }

private:
    CSize m_Size{30, 10};
    CFont m_Font;
    int m_nDefaultFlag = 0;
    COLORREF m_crDefSelBkClr = RGB(32, 32, 32);
};
