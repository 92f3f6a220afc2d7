#pragma once
// The ad-settings service on 127.0.0.1 over HTTPS, and the settings that point the game at
// it, for tests of the ad settings and of what depends on them.

#include "network/LocalTlsServer.h"

#include "Classes/services/AdConfig.h"
#include "Classes/services/ServiceSettings.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/network/HttpClient.h"
#include "kumo/platform/FileUtils.h"

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace gametest {

/// Writes "services.plist" into the writable directory with these texts.
inline void writeServiceSettings(const std::map<std::string, std::string>& texts) {
    kumo::ValueMap settings;
    for (const auto& [key, value] : texts) {
        settings[key] = kumo::Value(value);
    }
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    files->writeToFile(settings, files->getWritablePath() + ServiceSettings::kFileName);
}

class AdSettingsService {
public:
    static constexpr const char* kPassword = "s3cretPw";

    AdSettingsService() { kumo::network::HttpClient::getInstance()->setCaCertificatesFilename(server.certificateFile()); }
    ~AdSettingsService() { delete kumo::network::HttpClient::getInstance(); }

    /// Settings that name this server with the test's credentials.
    void configure() {
        writeServiceSettings({{ServiceSettings::kAdConfigBaseUrl, base()},
                              {ServiceSettings::kAdConfigUser, "adconfig"},
                              {ServiceSettings::kAdConfigPassword, kPassword}});
    }
    std::string base() const { return server.url(""); }

    /// Fetches the ad settings with the server answering `body`; the status the callback
    /// got, or 0 when it was not called within the time allowed.
    int load(const std::string& body, int httpStatus = 200) {
        server.setReply(httpStatus, body);
        return fetch();
    }

    /// Fetches the ad settings as they are configured now.
    static int fetch() {
        s_status = 0;
        AdConfig::loadAdConfig([](int status) { s_status = status; });
        kumo::Scheduler* scheduler = kumo::Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (s_status == 0 && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return s_status;
    }

    kumo::network::test::LocalTlsServer server{"IP:127.0.0.1"};

private:
    static inline int s_status = 0;
};

}  // namespace gametest
