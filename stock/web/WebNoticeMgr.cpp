/*
 * Makes two hidden windows under one manager and publishes them through file-level pointers, so
 * the static methods reach them without a manager object. These pointers do not own the windows;
 * the manager's unique_ptr members do. A published pointer shows only that the object exists,
 * since it is set even when Create fails, so the other methods also test the window handle before
 * use.
 */
#include "web/WebNoticeMgr.h"

#include "web/WebPageDlg.h"
#include "web/WebPageDlg1.h"

namespace {
CWebNoticeMgr* g_mgr = nullptr;
CWebPageDlg* g_notice = nullptr;
CWebPageDlg1* g_centre = nullptr;
}  // namespace

CWebNoticeMgr::CWebNoticeMgr() {
    m_notice = std::make_unique<CWebPageDlg>();
    if (m_notice->Create(nullptr)) {
        m_notice->CenterWindow();
        m_notice->ShowWindow(SW_HIDE);
    }
    g_notice = m_notice.get();
    m_centre = std::make_unique<CWebPageDlg1>();
    if (m_centre->Create(nullptr)) {
        m_centre->CenterWindow();
        m_centre->ShowWindow(SW_HIDE);
    }
    g_centre = m_centre.get();
}

CWebNoticeMgr::~CWebNoticeMgr() {
    // The members are destroyed after this body, so NoticeWindow and MessageCentre already return
    // null while the windows go down.
    g_notice = nullptr;
    g_centre = nullptr;
}

CWebNoticeMgr* CWebNoticeMgr::GetInstance() { return g_mgr; }

CWebNoticeMgr* CWebNoticeMgr::Ensure() {
    // g_mgr is set once the constructor has returned; during it GetInstance still gives null.
    if (!g_mgr) g_mgr = new CWebNoticeMgr;
    return g_mgr;
}

void CWebNoticeMgr::Release() {
    delete g_mgr;
    g_mgr = nullptr;
}

CWebPageDlg* CWebNoticeMgr::NoticeWindow() { return g_notice; }

CWebPageDlg1* CWebNoticeMgr::MessageCentre() { return g_centre; }

void CWebNoticeMgr::ChangeLanguage() {
    if (!g_centre) return;
    if (g_notice && g_notice->GetSafeHwnd() && g_notice->IsWindowVisible()) g_notice->ApplyLanguage();
    if (g_centre->GetSafeHwnd() && g_centre->IsWindowVisible()) g_centre->ApplyLanguage();
}

void CWebNoticeMgr::RefreshNotices() {
    if (!g_notice || !g_notice->GetSafeHwnd()) return;
    g_notice->UpdateSkipCheckBox();
    g_notice->ShowWindow(SW_HIDE);
    g_notice->QueryNotices();
}

void CWebNoticeMgr::OpenMessageCenter(int id) {
    if (!g_notice || !g_centre || !g_centre->GetSafeHwnd()) return;
    if (g_notice->GetSafeHwnd()) g_notice->ShowWindow(SW_HIDE);
    g_centre->Open(id);
}

bool CWebNoticeMgr::IsNoticeWindowVisible() const {
    return g_notice && g_notice->GetSafeHwnd() && g_notice->IsWindowVisible();
}
