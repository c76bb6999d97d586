#include "dlg/ExitMarket.h"

#include "lang/TextRes.h"
#include "platform/MessageBox.h"

CExitMarket::CExitMarket(CWnd* parent) : CDlgMessage(parent) {
    m_strCaption = LANG_TEXT(16404);
    m_strText = LANG_TEXT(18408);
    m_nStyle = MB_OKCANCEL | MB_ICONQUESTION;
}

bool CExitMarket::IsExitQuestion(const CDlgMessage& dlg) { return dynamic_cast<const CExitMarket*>(&dlg) != nullptr; }
