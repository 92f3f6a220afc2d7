// The ad settings fetched from a local HTTPS service: every status the service answers,
// unreadable and out-of-range answers, a refused connection, and what reaches the log.
#include "game/AdSettingsService.h"
#include "game/GameFixture.h"
#include "network/RefusingPort.h"

#include <gtest/gtest.h>

namespace {

using gametest::AdSettingsService;
using gametest::GameFixture;

constexpr const char* kPlacements =
    R"("1": [{"ad_network_id": "5", "frequency": "20"}], "3": [{"ad_network_id": "2", "frequency": "30"},)"
    R"( {"ad_network_id": "0", "frequency": "0"}], "release_status": "1")";

class AdConfigTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        AdConfig::reset();
        service.configure();
    }
    void TearDown() override {
        AdConfig::reset();
        GameFixture::TearDown();
    }

    static bool nothingStored() {
        return AdConfig::getAdNetworkId("1", 0) == AdConfig::kAbsent && AdConfig::getPlacementCount("3") == 0 &&
               AdConfig::getReleaseStatus() == AdConfig::kAbsent;
    }

    AdSettingsService service;
};

struct StatusCase {
    const char* name;
    int status;
    bool stored;
    const char* logLine;
};

class AdConfigStatusTest : public AdConfigTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AdConfigStatusTest, EachStatusReachesTheCallbackAndOnlyGoodAnswersAreStored) {
    const StatusCase& c = GetParam();
    ::testing::internal::CaptureStdout();
    const int status = service.load("{\"status\": " + std::to_string(c.status) + ", " + kPlacements + "}");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    EXPECT_NE(log.find(c.stored ? "AdConfig load success" : "AdConfig load failure"), std::string::npos) << log;
    EXPECT_EQ(log.find(c.stored ? "AdConfig load failure" : "AdConfig load success"), std::string::npos) << log;
    if (c.stored) {
        EXPECT_EQ(AdConfig::getAdNetworkId("1", 0), 5);
        EXPECT_EQ(AdConfig::getFrequency("1", 0), 20);
        EXPECT_EQ(AdConfig::getPlacementCount("1"), 1);
        EXPECT_EQ(AdConfig::getPlacementCount("3"), 2);
        EXPECT_EQ(AdConfig::getAdNetworkId("3", 1), 0);
        EXPECT_EQ(AdConfig::getFrequency("3", 0), 30);
        EXPECT_EQ(AdConfig::getAdNetworkId("3", 2), AdConfig::kAbsent);
        EXPECT_EQ(AdConfig::getAdNetworkId("2", 0), AdConfig::kAbsent);
        EXPECT_EQ(AdConfig::getReleaseStatus(), 1);
    } else {
        EXPECT_TRUE(nothingStored());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, AdConfigStatusTest,
    ::testing::Values(StatusCase{"NewVersion", 200, true, "AdConfig:新規バージョンを追加しました"},
                      StatusCase{"KnownVersion", 201, true, "AdConfig:parse json"},
                      StatusCase{"NoAdSettings", 403, true, "AdConfig:広告設定がありません"},
                      StatusCase{"NotRegistered", 401, false, "AdConfig:アプリが登録されていません"},
                      StatusCase{"ParametersMissing", 402, false, "AdConfig:パラメーターが足りません"},
                      StatusCase{"SavingNewVersionFailed", 404, false, "AdConfig:新規バージョンの保存に失敗しました"},
                      StatusCase{"SavingVersionFailed", 405, false, "AdConfig:バージョンの保存に失敗しました"},
                      StatusCase{"Unknown", 302, false, "AdConfig:json data:"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string body;
};

// Valid JSON nested far deeper than any stack of recursive calls could follow.
const std::string kDeeplyNested = std::string(100000, '[') + std::string(100000, ']');

class AdConfigRefusedAnswerTest : public AdConfigTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AdConfigRefusedAnswerTest, IsUnreadableAndStoresNothing) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(service.load(GetParam().body), AdConfig::kUnreadableAnswer);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(nothingStored());
    EXPECT_NE(log.find("AdConfig:jsonのパースor取得に失敗しました"), std::string::npos) << log;
    EXPECT_EQ(log.find("AdConfig load success"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AdConfigRefusedAnswerTest,
    ::testing::Values(
        RefusedCase{"Garbage", "<html>502 Bad Gateway</html>"}, RefusedCase{"Empty", ""},
        RefusedCase{"CutShort", R"({"status": 201, "1": [{"ad_network_id": "5")"},
        RefusedCase{"NoStatus", R"({"1": [{"ad_network_id": "5", "frequency": "20"}]})"},
        RefusedCase{"StatusAsText", R"({"status": "201"})"}, RefusedCase{"NotAnObject", "[201]"},
        RefusedCase{"DeeplyNested", kDeeplyNested},
        RefusedCase{"FrequencyAbove100", R"({"status": 201, "3": [{"ad_network_id": "2", "frequency": "150"}]})"},
        RefusedCase{"NegativeFrequency", R"({"status": 200, "3": [{"ad_network_id": "2", "frequency": "-1"}]})"},
        RefusedCase{"NegativeNetwork", R"({"status": 201, "1": [{"ad_network_id": "-3", "frequency": "10"}]})"},
        RefusedCase{"NetworkBeyond32Bits",
                    R"({"status": 201, "1": [{"ad_network_id": "99999999999", "frequency": "10"}]})"},
        RefusedCase{"NegativeReleaseStatus", R"({"status": 201, "release_status": "-2"})"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(AdConfigTest, ValuesOfAnotherKindReadAsZero) {
    EXPECT_EQ(service.load(R"({"status": 201, "1": [{"ad_network_id": 5, "frequency": "20x"}, 7]})"), 201);
    EXPECT_EQ(AdConfig::getAdNetworkId("1", 0), 0);
    EXPECT_EQ(AdConfig::getFrequency("1", 0), 20);
    EXPECT_EQ(AdConfig::getAdNetworkId("1", 1), 0);
    EXPECT_EQ(AdConfig::getPlacementCount("1"), 2);
}

TEST_F(AdConfigTest, AFailedAnswerKeepsWhatWasStored) {
    ASSERT_EQ(service.load(R"({"status": 201, "1": [{"ad_network_id": "5", "frequency": "20"}]})"), 201);
    EXPECT_EQ(service.load(R"({"status": 401})"), 401);
    EXPECT_EQ(service.load("nonsense"), AdConfig::kUnreadableAnswer);
    EXPECT_EQ(service.load(R"({"status": 201})", 500), AdConfig::kTransferFailed);
    EXPECT_EQ(AdConfig::getAdNetworkId("1", 0), 5);
}

TEST_F(AdConfigTest, TheRequestCarriesTheQueryHeaderAndCredentialsButTheLogNeither) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(service.load(R"({"status": 201})"), 201);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string request = service.server.lastRequest();
    EXPECT_EQ(request.rfind("GET /adconfig/Applications/getInfo?unique_id=org.kumo.cats&platform_id=1&version_no=1.0.0 "
                            "HTTP/1.1\r\n",
                            0),
              0u)
        << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/json; charset=utf-8"), std::string::npos) << request;
    // "adconfig:s3cretPw" in base64.
    EXPECT_NE(request.find("\r\nAuthorization: Basic YWRjb25maWc6czNjcmV0UHc="), std::string::npos) << request;
    EXPECT_NE(log.find("AdConfig:VersionNo:1.0.0"), std::string::npos) << log;
    EXPECT_EQ(log.find(AdSettingsService::kPassword), std::string::npos) << log;
    EXPECT_EQ(log.find("YWRjb25maWc6czNjcmV0UHc="), std::string::npos) << log;
    EXPECT_EQ(log.find(service.base()), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
}

TEST_F(AdConfigTest, ARefusedConnectionIsATransferFailure) {
    const kumo::network::test::RefusingPort refusing;
    const std::string base = "https://127.0.0.1:" + std::to_string(refusing.port());
    gametest::writeServiceSettings({{ServiceSettings::kAdConfigBaseUrl, base},
                                    {ServiceSettings::kAdConfigPassword, AdSettingsService::kPassword}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(AdSettingsService::fetch(), AdConfig::kTransferFailed);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("AdConfig load failure"), std::string::npos) << log;
    EXPECT_EQ(log.find(base), std::string::npos) << log;
    EXPECT_TRUE(nothingStored());
}

struct SettingsCase {
    const char* name;
    const char* base;  // "" for none; "SERVER" for the test's server
    const char* password;
};

class AdConfigSettingsTest : public AdConfigTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(AdConfigSettingsTest, WithoutUsableSettingsNothingIsSent) {
    const SettingsCase& c = GetParam();
    const std::string base = std::string(c.base) == "SERVER" ? service.base() : c.base;
    gametest::writeServiceSettings({{ServiceSettings::kAdConfigBaseUrl, base},
                                    {ServiceSettings::kAdConfigPassword, c.password}});
    service.server.setReply(200, R"({"status": 201})");
    EXPECT_EQ(AdSettingsService::fetch(), AdConfig::kTransferFailed);
    EXPECT_EQ(service.server.requestCount(), 0);
    EXPECT_TRUE(nothingStored());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AdConfigSettingsTest,
    ::testing::Values(SettingsCase{"NoAddress", "", "s3cretPw"}, SettingsCase{"NoPassword", "SERVER", ""},
                      SettingsCase{"PlainHttp", "http://127.0.0.1:9", "s3cretPw"},
                      SettingsCase{"CredentialsInTheAddress", "https://user:pw@127.0.0.1:9", "s3cretPw"},
                      SettingsCase{"QueryInTheAddress", "https://127.0.0.1:9/?x=1", "s3cretPw"},
                      SettingsCase{"NoHost", "https:///adconfig", "s3cretPw"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST_F(AdConfigTest, NoSettingsFileMeansNoRequest) {
    std::remove((writable() + ServiceSettings::kFileName).c_str());
    EXPECT_EQ(AdSettingsService::fetch(), AdConfig::kTransferFailed);
    EXPECT_EQ(service.server.requestCount(), 0);
}

}  // namespace
