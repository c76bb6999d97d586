// Depth settings: the window list through which the trading side tells of trade changes, the
// colour-order flag of the quote cells and the preset code list.
#pragma once

#include <vector>

#include "data/DataBase.h"
#include "platform/CString.h"

class CDeepReportData : public CDataBase {
public:
    static CDeepReportData* GetInstance();

    CDeepReportData();
    ~CDeepReportData() override = default;

    int m_nReserved1 = 0;
    int m_nColorOrder = 1;  // decides which colour index marks a rise
    int m_nReserved2 = 1;
    std::vector<CString> m_codes;
};
