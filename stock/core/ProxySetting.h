// The proxy of the trading-gateway connection, kept in section [SetWeb] of the current
// environment's server file (real and demo have their own).
#pragma once

#include "platform/CString.h"

struct ProxySetting {
    int loaded = 0;
    int nType = 0;  // 0 no proxy, 1 SOCKS4, 2 SOCKS5
    int Port = 8080;
    CString Addr;
    CString Name;
    CString Password;

    // The address offered when [SetWeb] has none.
    static constexpr const char16_t* kDefaultAddr = u"127.0.0.1";

    static CString IniPath();  // the server file of the current environment
    void Load();
    void Load(const CString& iniPath);
    // Writes nWebType, nType and the texts as typed. The password is kept enciphered (key
    // "EncPassword") and the file made readable by its owner alone.
    bool Save(int webType, int type, const CString& addr, const CString& port, const CString& name,
              const CString& password) const;
    bool SaveTo(const CString& iniPath, int webType, int type, const CString& addr, const CString& port,
                const CString& name, const CString& password) const;
};
