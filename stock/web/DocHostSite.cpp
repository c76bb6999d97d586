#include "web/DocHostSite.h"

#include "core/TextConvert.h"
#include "web/ZPHtmlView.h"

CDocHostSite::CDocHostSite(CZPHtmlView* view) : m_pView(view) {}

void CDocHostSite::Attach() {
    CZPHtmlView* view = m_pView;
    view->onMessageBox = [view](const CString& text, UINT type) { return view->ShowMessage(text, type); };
    view->SetContextMenuMode(view->m_nContextMenuMode);
    // Every link of the page is taken over: the browser does not follow it, the view decides.
    view->onLinkClick = [view](const CString& href) {
        if (href.IsEmpty() || !view->GetSafeHwnd()) return;
        CZPHtmlView::PostOpenUrl(view->GetSafeHwnd(), CStringToString(href));
    };
}
