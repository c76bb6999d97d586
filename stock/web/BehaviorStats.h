// Usage statistics: a handful of events (start, exit, login, trades, service channels, clicks on
// pushed notices) go to the broker's data-collection service, each as one GET on a worker thread
// of its own; the answer is not read.
#pragma once

#include <string>

class CBehaviorStats {
public:
    static CBehaviorStats* GetInstance();

    void SendEvent(const std::string& category, const std::string& action, const std::string& value,
                   const std::string& label);
    // The query of an event (values form-encoded); empty when reporting is off.
    std::string BuildQuery(const std::string& category, const std::string& action, const std::string& value,
                           const std::string& label);

    std::string endpoint;
    std::string logType = "3";
    std::string deviceId;
    std::string deviceType = "WMRV";
    std::string platformType = "KVZ3";
    std::string platformName = "kvz3";
    std::string channel = "default";
    std::string businessPlatform = "1";
    std::string platformVersion;

    // The machine's identifier (/etc/machine-id, else the D-Bus one); empty when none.
    static std::string ReadDeviceId();

private:
    CBehaviorStats();
};
