// The account picture: once per login of a real account, a small picture belonging to the
// account (a code to scan, shown by the toolbar) is fetched from the web service named in
// config/zpclt.ini [wx] WebUrl, kept as "bdwc.bmp", re-encoded as "wx.bmp" and scaled to a
// 100 x 100 "wx2.bmp" (all in the program folder). Runs on a worker thread of its own and
// reports only through the general log.
#pragma once

#include <string>

#include "platform/CString.h"

class CWxPic {
public:
    static CWxPic* GetInstance();
    virtual ~CWxPic() = default;

    void SetAccount(const CString& account, const CString& password);
    // The whole job: 0 when it ran to its end (even when the picture steps failed); -10 no
    // picture address in the reply, -20 the picture could not be fetched, -30 the file could not
    // be written; a transfer error of the first request as its code.
    int Thread();
    static int ThreadProc(CWxPic* self);

    // The picture's address from the service's reply: after "url":" up to the next quote; empty
    // when missing or not a web address.
    static std::string PictureUrl(const std::string& reply);
    // The form body (account and password form-encoded).
    std::string RequestBody() const;
    // The login's step (an account switch's too): the pictures of the account before are
    // deleted, and with fetch (a real account) a job of its own is started with the running login.
    static void StartForLogin(bool fetch);

private:
    CString m_strAccount;
    CString m_strPassword;
};
