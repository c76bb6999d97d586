/*
 * Builds the shared depth-settings object on first use and never deletes it.
 */
#include "data/DeepReportData.h"

CDeepReportData* CDeepReportData::GetInstance() {
    static CDeepReportData* instance = new CDeepReportData();
    return instance;
}

CDeepReportData::CDeepReportData() : m_codes{u"USDX", u"CLWTI"} {}
