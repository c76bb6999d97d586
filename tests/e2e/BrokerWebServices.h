// The demo broker's web services for a test's program folder: started on loopback, written into
// the folder's configuration and read back as the program's start reads them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/ClientConfig.h"
#include "core/HttpRequest.h"
#include "core/SecuritySettings.h"
#include "sim/web/WebServer.h"

inline void StartBrokerWebServices(const std::filesystem::path& appDir, std::unique_ptr<sim::WebServer>& web) {
    web = std::make_unique<sim::WebServer>(sim::WebOptions());
    ASSERT_TRUE(web->Start());
    ASSERT_TRUE(sim::WriteWebConfig(appDir.string(), *web));
    CString error;
    ASSERT_TRUE(CSecuritySettings::Instance().Load(CString((appDir / "config/security.ini").string().c_str()), &error));
    CClientConfig::ReleaseInstance();
    // Long enough for a sanitized program and server on a busy machine; a reply ends the wait.
    SetHttpTimeouts(20000, 20000, 40000);
}
