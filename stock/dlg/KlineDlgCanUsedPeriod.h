// The chart periods in which an indicator may be used: one box per period, at least one ticked.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Dialog.h"

class CKlineDlgCanUsedPeriod : public CDialog {
public:
    enum { IDD = 142 };
    static constexpr int kCount = 14;
    // Box of each period flag, in flag order: tick, intraday, 1/5/15/30 minutes, 1/2/4 hours,
    // day, week, month, custom minutes, custom days.
    static constexpr UINT kBoxIds[kCount] = {1031, 892, 1087, 895, 893, 887, 884, 871, 1115, 873, 1136, 881, 862, 1137};

    explicit CKlineDlgCanUsedPeriod(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    void SetFlags(const std::uint8_t* flags);
    void GetFlags(std::uint8_t* flags) const;

    std::array<int, kCount> m_nFlags{};

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
