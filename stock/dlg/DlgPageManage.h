// Saving the current page under a name, and managing the saved pages (order, deletion, the page
// opened at start). One dialog, two modes.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "outside/dorvane/Dorvane.h"
#include "platform/Dialog.h"

// What the dialog needs of the main view's page store.
class IPageHost {
public:
    virtual ~IPageHost() = default;
    virtual const std::list<_LayoutInfo>& GetPageList() const = 0;
    virtual void SetPageList(const std::list<_LayoutInfo>& list) = 0;
    virtual int SavePageLayout(const CString& name, int index, int flag, int* length) = 0;
    virtual bool SetDefaultPage(const CString& name) = 0;
    virtual CString GetPageName() const = 0;
    virtual void SetPageName(const CString& name) = 0;
    virtual void SetPageUnsaved(bool on) = 0;
    virtual void RefreshMenuBar() = 0;
};

class CDlgPageManage : public CDialog {
public:
    static constexpr UINT IDD = 162;
    static constexpr int kSaveMode = 1;
    static constexpr int kListMode = 0;
    static constexpr int kMaxPages = 100;

    CDlgPageManage(CWnd* parent, int mode);
    CDlgPageManage(CWnd* parent, IPageHost* host, int mode);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDrawItem(int id, DRAWITEMSTRUCT* dis) override;

    // ---- Operations (on the database and the host's page list) ----
    bool DeletePage(const CString& name);
    bool ReplacePage(const CString& oldName, const CString& newName);
    bool AddPage(const CString& name);
    bool PageExists(const CString& name) const;
    // False (with its message) for a name that may not be used.
    bool CheckPageName(const CString& name) const;
    bool CanDeletePage(const _LayoutInfo& page) const;

    // ---- What the buttons do ----
    void FillPageList();
    void OnSelChange();
    void OnMoveUp();
    void OnMoveDown();
    void OnDelete();
    void OnSetDefault();
    void OnConfirm();

    int m_nMode = kSaveMode;
    bool m_bFromQuestion = false;
    bool m_bChanged = false;
    CString m_strName;
    // The list shown: the system page first, then the host's pages.
    std::vector<_LayoutInfo> m_items;
    IPageHost* m_pHost = nullptr;

    // Tests see each dialog once it is up. Without a hook a headless run answers Cancel.
    using ShowHook = std::function<void(CDlgPageManage&)>;
    static void SetShowHook(ShowHook hook);

private:
    void ShowList();
    int Selected() const;
};
