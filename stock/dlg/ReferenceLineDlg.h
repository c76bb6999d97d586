// The prices of a product's horizontal reference lines on its K-line chart (up to eight), and
// the per-product file that keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Dialog.h"

class CReferenceLineDlg : public CDialog {
public:
    enum { IDD = 360 };
    static constexpr int kFields = 8;
    static constexpr UINT kFirstEditId = 33703;

    explicit CReferenceLineDlg(CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    std::int32_t m_nProductId = 0;
    std::vector<float> m_listRefLine;

    // <user folder>/DrawLineData/<id>.xml of the logged-in account; empty without one.
    static CString FilePath(std::int32_t productId);
    // The prices of a file in order; a missing or unreadable file gives none.
    static std::vector<float> ReadFile(const CString& path);
    static bool WriteFile(const CString& path, const std::vector<float>& prices);
    // A field's text as a price: only digits and dots after trimming; false for anything else.
    static bool ParsePrice(const CString& text, float* value);

    BOOL OnInitDialog() override;
    void OnOK() override;
};
