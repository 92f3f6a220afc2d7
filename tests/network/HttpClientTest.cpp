/*
 * Exercises the HTTP client end to end against local servers, from plain transfers through
 * failures, redirects, size caps and reference counts to certificate checks. A typical test builds
 * a request whose callback copies the response into a record, sends it through the singleton
 * client, and runs scheduler updates by hand until the record appears. Transfers proceed away from
 * the main thread while callbacks run inside those updates, so nothing is delivered until a test
 * runs frames. Timeouts, caps and certificate files are settings of the singleton, so a test sets
 * them before it sends, and the fixture deletes the client after each test to drop them.
 */
#include "kumo/network/HttpClient.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/network/HttpRequest.h"
#include "kumo/network/HttpResponse.h"
#include "network/LocalHttpServer.h"
#include "network/LocalTlsServer.h"
#include "network/RefusingPort.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kumo::network {
namespace {

using namespace std::chrono_literals;
using test::LocalHttpServer;
using test::LocalTlsServer;
using test::makeReply;
using test::ReceivedRequest;
using test::Reply;

/// What a callback saw, copied out while it ran.
struct Delivery {
    std::string tag;
    // These defaults are also what `sendAndWait` returns when nothing arrived. Such a result reads
    // as a failure with code 0, which matches neither a real status nor the -1 expected of a
    // failed transfer.
    bool succeeded = false;
    long code = 0;
    std::string body;
    std::string headers;
    std::string error;
    std::thread::id thread;
    // This pointer and the next serve identity checks only. Neither is retained, so don't
    // dereference them once their owner may be gone.
    HttpClient* client = nullptr;
    HttpRequest* request = nullptr;
};

// The fixture relies on GoogleTest calling `TearDown` before it destroys the object. The client is
// therefore deleted first, and only then are the requests released and `deliveries`, which the
// callbacks write through a captured `this`, destroyed.
class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Every test starts from a fresh client with the default settings.
        delete HttpClient::getInstance();
    }

    /// Runs frames until `done` holds; false when it did not within the limit.
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline and before any frame. If it already holds,
        // the result is true and no frame is run.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Deliveries depend on `update` being called, not on elapsed game time, so a step of
            // zero seconds is enough.
            scheduler->update(0.0f);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    /// Waits for `done` without running frames; false when it did not hold within the limit.
    static bool waitWithoutFrames(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // The main thread only sleeps here, so any progress comes from the threads of the
            // client and the server.
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    /// Runs frames for a while.
    static void runFrames(std::chrono::milliseconds duration) {
        // The condition never holds, so the loop runs until its deadline. The false it then
        // returns is the normal outcome and is dropped.
        pumpUntil([] { return false; }, duration);
    }

    /// A request whose callback records into `deliveries`; owned by the caller (count 1).
    HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, const std::string& tag = "") {
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setTag(tag);
        // Text is copied into the record because the client drops its references to the response
        // after the callback. A callback that needs the response for longer has to retain it, as
        // one of the ownership tests does.
        request->setResponseCallback([this](HttpClient* client, HttpResponse* response) {
            Delivery delivery;
            delivery.tag = response->getHttpRequest()->getTag();
            delivery.succeeded = response->isSucceed();
            delivery.code = response->getResponseCode();
            delivery.body = response->getResponseDataString();
            delivery.headers = response->getResponseHeaderString();
            delivery.error = response->getErrorBuffer();
            delivery.thread = std::this_thread::get_id();
            delivery.client = client;
            delivery.request = response->getHttpRequest();
            deliveries.push_back(delivery);
        });
        // The list holds the creation reference, which the fixture's destructor releases. A test
        // must not release a request made here, or its count would drop once too often.
        requests.push_back(request);
        return request;
    }

    /// Sends one request and waits for its delivery.
    Delivery sendAndWait(HttpRequest* request) {
        // Comparing with the earlier count lets one test call this repeatedly: with two records
        // present, it waits for a third. Send nothing else that is still undelivered, or the last
        // record may belong to another request.
        const std::size_t before = deliveries.size();
        HttpClient::getInstance()->send(request);
        // The non-fatal check is required, because the ASSERT macros return without a value and
        // can't be used in a function that returns a `Delivery`.
        EXPECT_TRUE(pumpUntil([&] { return deliveries.size() > before; })) << request->getUrl();
        return deliveries.size() > before ? deliveries.back() : Delivery{};
    }

    ~HttpClientTest() override {
        for (HttpRequest* request : requests) {
            request->release();
        }
    }

    // No lock guards this list. Callbacks append to it during `update`, on the same thread that
    // the tests read it from.
    std::vector<Delivery> deliveries;
    std::vector<HttpRequest*> requests;
};

// --- transfers -----------------------------------------------------------------------------

TEST_F(HttpClientTest, GetWithQueryDeliversCodeHeadersAndBodyOnTheMainThread) {
    LocalHttpServer server([](const ReceivedRequest&) {
        return makeReply(200, "OK", "three cats", "X-Kumo-Test: whiskers\r\n");
    });
    HttpRequest* request = makeRequest(HttpRequest::Type::GET, server.url("/cats?colour=grey&count=3"), "cats");

    const Delivery delivery = sendAndWait(request);

    // A fatal check, because the lines below index the first request and would read past the end
    // of an empty list.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/cats?colour=grey&count=3");
    EXPECT_TRUE(delivery.succeeded);
    EXPECT_EQ(delivery.code, 200);
    EXPECT_EQ(delivery.body, "three cats");
    // The header text starts with the status line and keeps the line endings, so it is the raw
    // block rather than parsed fields.
    EXPECT_NE(delivery.headers.find("HTTP/1.1 200 OK\r\n"), std::string::npos) << delivery.headers;
    EXPECT_NE(delivery.headers.find("X-Kumo-Test: whiskers\r\n"), std::string::npos) << delivery.headers;
    EXPECT_EQ(delivery.error, "");
    EXPECT_EQ(delivery.tag, "cats");
    EXPECT_EQ(delivery.thread, std::this_thread::get_id()) << "callbacks run on the main thread";
    EXPECT_EQ(delivery.client, HttpClient::getInstance());
    EXPECT_EQ(delivery.request, request);
}

struct MethodCase {
    HttpRequest::Type type;
    const char* method;
    // A `std::string` rather than a C string, so that a body may contain zero bytes. Its size is
    // passed on explicitly for the same reason.
    std::string body;
};

class HttpClientMethodTest : public HttpClientTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(HttpClientMethodTest, SendsItsMethodBodyAndHeaders) {
    const MethodCase& c = GetParam();
    LocalHttpServer server([](const ReceivedRequest& received) {
        return makeReply(201, "Created", "got " + received.method);
    });
    HttpRequest* request = makeRequest(c.type, server.url("/cats/7"));
    request->setRequestData(c.body.data(), c.body.size());
    request->setHeaders({"Content-Type: application/json", "X-Owner: mina"});

    const Delivery delivery = sendAndWait(request);

    ASSERT_EQ(server.requestCount(), 1u);
    const ReceivedRequest received = server.requests()[0];
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.target, "/cats/7");
    EXPECT_EQ(received.body, c.body) << "a binary body goes out whole";
    // libcurl labels posted data as form data unless told otherwise, so this shows that the
    // caller's header takes the place of that default.
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.header("X-Owner"), "mina");
    // An empty body has to be announced as well: the empty POST case expects "0" here, not a
    // missing header.
    EXPECT_EQ(received.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_TRUE(delivery.succeeded);
    EXPECT_EQ(delivery.code, 201);
    EXPECT_EQ(delivery.body, std::string("got ") + c.method);
}

// The second case passes the length 4 because the literal would otherwise end at its zero byte,
// leaving just "a". Its last byte, 0xff, also isn't valid UTF-8, so a body handled as text would
// be damaged.
INSTANTIATE_TEST_SUITE_P(
    Methods, HttpClientMethodTest,
    ::testing::Values(MethodCase{HttpRequest::Type::POST, "POST", "{\"name\":\"tama\"}"},
                      MethodCase{HttpRequest::Type::POST, "POST", std::string("a\0b\xff", 4)},
                      // Nothing may be read from standard input for an empty body.
                      MethodCase{HttpRequest::Type::POST, "POST", ""},
                      MethodCase{HttpRequest::Type::PUT, "PUT", "{\"name\":\"kuro\"}"},
                      MethodCase{HttpRequest::Type::DELETE, "DELETE", "{\"reason\":\"adopted\"}"}),
    [](const ::testing::TestParamInfo<MethodCase>& info) {
        // Test names within a suite must be unique and POST occurs three times, so the index is
        // appended: POST0, POST1, POST2, PUT3, DELETE4.
        return std::string(info.param.method) + std::to_string(info.index);
    });

TEST_F(HttpClientTest, DeliversOnePerFrameStepInSendOrderAndOnlyThroughTheScheduler) {
    // Each reply echoes the requested path, so a response attached to the wrong request shows up
    // as a body that doesn't match its tag.
    LocalHttpServer server([](const ReceivedRequest& received) { return makeReply(200, "OK", received.target); });
    const std::vector<std::string> tags = {"a", "b", "c", "d", "e"};
    HttpClient::getInstance()->send(nullptr);  // ignored
    for (const std::string& tag : tags) {
        HttpClient::getInstance()->send(makeRequest(HttpRequest::Type::GET, server.url("/" + tag), tag));
    }

    // All transfers finish without a frame being run: nothing is delivered off the main loop.
    ASSERT_TRUE(waitWithoutFrames([&] { return server.requestCount() == tags.size(); }));
    // The server's count reaches five when the last request arrives, which is before the client
    // has its reply. The pause gives that reply time to come back, so a delivery made outside a
    // frame would be seen.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(deliveries.empty());

    ASSERT_TRUE(pumpUntil([&] { return deliveries.size() == tags.size(); }));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(server.requests()[i].target, "/" + tags[i]) << "performed in send order";
        EXPECT_EQ(deliveries[i].tag, tags[i]) << "delivered in send order";
        EXPECT_EQ(deliveries[i].body, "/" + tags[i]);
    }
    // The wait above stops as soon as the fifth record exists. These extra frames would bring out
    // a repeated delivery.
    runFrames(50ms);
    EXPECT_EQ(deliveries.size(), tags.size()) << "each response is delivered once";
}

TEST_F(HttpClientTest, WakesForEveryRequestSentWhileItIsIdle) {
    // Each request finds the worker asleep; a lost wake-up would leave one undelivered.
    LocalHttpServer server([](const ReceivedRequest&) { return makeReply(200, "OK", "purr"); });
    // `sendAndWait` returns only after the delivery, so the previous request is finished before
    // the next is sent. The rounds repeat the race between the worker going to sleep and a new
    // request arriving.
    for (int round = 0; round < 25; ++round) {
        const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/")));
        // Stopping at the first failure matters for the running time: if every round lost its
        // wake-up, 25 waits of 60 seconds would take 25 minutes.
        ASSERT_TRUE(delivery.succeeded) << "round " << round;
    }
}

// --- failures ------------------------------------------------------------------------------

TEST_F(HttpClientTest, AnErrorStatusFailsWithItsBodyHeadersAndText) {
    LocalHttpServer server([](const ReceivedRequest&) {
        return makeReply(404, "Not Found", "no such cat", "X-Reason: missing\r\n");
    });
    const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/cats/99")));

    EXPECT_FALSE(delivery.succeeded);
    // A 404 is a completed transfer, so the server's own status is passed on. The value -1 is what
    // these tests expect when the transfer itself fails.
    EXPECT_EQ(delivery.code, 404);
    EXPECT_EQ(delivery.body, "no such cat");
    EXPECT_NE(delivery.headers.find("X-Reason: missing"), std::string::npos);
    EXPECT_NE(delivery.error.find("404"), std::string::npos) << delivery.error;
}

TEST_F(HttpClientTest, AConnectionRefusedFailsWithoutACodeAndWithLibcurlsText) {
    const test::RefusingPort refusing;
    const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";

    const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, url));

    EXPECT_FALSE(delivery.succeeded);
    EXPECT_EQ(delivery.code, -1);
    // The first letter is left out so that the check matches wordings with either "Connect" or
    // "connect".
    EXPECT_NE(delivery.error.find("onnect"), std::string::npos) << delivery.error;
}

TEST_F(HttpClientTest, AServerThatDoesNotAnswerInTimeFailsTheTransfer) {
    LocalHttpServer server([](const ReceivedRequest&) {
        Reply reply = makeReply(200, "OK", "too late");
        reply.hold = 120s;
        return reply;
    });
    // Set before the send, so that it applies to this transfer.
    HttpClient::getInstance()->setTimeoutForRead(1);

    // The answer is two minutes away: a failure that names the timeout within the wait's
    // bound can only come from the one-second timeout.
    const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/slow")));
    EXPECT_FALSE(delivery.succeeded);
    EXPECT_EQ(delivery.code, -1);
    EXPECT_EQ(delivery.body, "");
    EXPECT_NE(delivery.error.find("timed out"), std::string::npos) << delivery.error;
}

TEST_F(HttpClientTest, ARequestOfUnknownTypeFailsWithoutBeingSent) {
    LocalHttpServer server([](const ReceivedRequest&) { return makeReply(200, "OK", ""); });
    // The second value is a raw integer cast to the enum. A client that compared with `UNKNOWN`
    // alone would let it through.
    for (const auto type : {HttpRequest::Type::UNKNOWN, static_cast<HttpRequest::Type>(9)}) {
        const Delivery delivery = sendAndWait(makeRequest(type, server.url("/")));
        EXPECT_FALSE(delivery.succeeded);
        EXPECT_EQ(delivery.code, -1);
        EXPECT_FALSE(delivery.error.empty());
    }
    // A later request goes through, so the server would have seen the others had they been sent.
    EXPECT_TRUE(sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/after"))).succeeded);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/after");
}

// --- redirects -----------------------------------------------------------------------------

struct RedirectCase {
    const char* name;
    HttpRequest::Type type;
    int hops;  // redirects before the final answer
    bool succeeded;
    long code;
    // The first request counts too. Three hops give "/hop/0" to "/hop/3", so 4 requests; with
    // eleven hops the client stops after following ten, having asked for "/hop/0" to "/hop/10", so
    // 11.
    std::size_t requestsSeen;
};

class HttpClientRedirectTest : public HttpClientTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(HttpClientRedirectTest, FollowsAtMostTenRedirectsForGetAndDelete) {
    const RedirectCase& c = GetParam();
    // "/hop/N" sends the client on to "/hop/N+1" until N reaches the number of hops.
    LocalHttpServer server([hops = c.hops](const ReceivedRequest& received) {
        // Takes the digits after the last slash: in "/hop/3" that slash is at index 4, so the text
        // from index 5, "3", is parsed.
        const int n = std::stoi(received.target.substr(received.target.rfind('/') + 1));
        if (n < hops) {
            // The location is only a path, so the client has to resolve it against the URL it is
            // currently at.
            return makeReply(302, "Found", "", "Location: /hop/" + std::to_string(n + 1) + "\r\n");
        }
        return makeReply(200, "OK", "arrived after " + std::to_string(n));
    });

    const Delivery delivery = sendAndWait(makeRequest(c.type, server.url("/hop/0")));

    EXPECT_EQ(delivery.succeeded, c.succeeded);
    EXPECT_EQ(delivery.code, c.code);
    EXPECT_EQ(server.requestCount(), c.requestsSeen);
    for (const ReceivedRequest& received : server.requests()) {
        // For the DELETE chain this catches a client that switches to GET when it follows a 302.
        EXPECT_EQ(received.method, server.requests()[0].method) << "every hop keeps the method";
    }
    if (c.succeeded) {
        EXPECT_EQ(delivery.body, "arrived after " + std::to_string(c.hops));
    } else {
        // Holds for both kinds of failure: the chain that exceeds the limit, and the 302 that is
        // delivered as the final answer to a POST or PUT.
        EXPECT_FALSE(delivery.error.empty());
    }
}

// Ten and eleven hops sit on either side of the limit, and fifty shows that a longer chain costs
// no more requests than eleven. POST and PUT stop at the first reply, so their code is the 302
// itself and not -1.
INSTANTIATE_TEST_SUITE_P(
    Chains, HttpClientRedirectTest,
    ::testing::Values(RedirectCase{"GetTen", HttpRequest::Type::GET, 10, true, 200, 11},
                      RedirectCase{"GetEleven", HttpRequest::Type::GET, 11, false, -1, 11},
                      RedirectCase{"GetFifty", HttpRequest::Type::GET, 50, false, -1, 11},
                      RedirectCase{"DeleteThree", HttpRequest::Type::DELETE, 3, true, 200, 4},
                      RedirectCase{"PostNotFollowed", HttpRequest::Type::POST, 1, false, 302, 1},
                      RedirectCase{"PutNotFollowed", HttpRequest::Type::PUT, 1, false, 302, 1}),
    [](const ::testing::TestParamInfo<RedirectCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RefusesRedirectsAndUrlsToOtherSchemes) {
    // A readable local file, for the "file" scheme.
    char path[] = "/tmp/kumo-http-XXXXXX";
    // `mkstemp` writes the generated name over the X characters, so `path` has to be a writable
    // array and holds the real name only after this call.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // The file needs contents: if it were empty, the checks for an empty body would pass even when
    // the client had read it.
    ASSERT_EQ(::write(fd, "secret", 6), 6);
    ::close(fd);

    // Declared ahead of the server because the handler captures it by reference. The number is
    // known only once the server exists, and it is filled in before the first request, so the
    // handler never builds a URL with 0.
    int port = 0;
    LocalHttpServer server([&path, &port](const ReceivedRequest& received) {
        // "/ftp" sends the client to this same server by ftp, "/file" to the local file.
        const std::string scheme = received.target.substr(1);
        const std::string where = scheme == "file" ? std::string("file://") + path
                                                   : scheme + "://127.0.0.1:" + std::to_string(port) + "/x";
        return makeReply(302, "Found", "", "Location: " + where + "\r\n");
    });
    port = server.port();
    for (const std::string scheme : {"ftp", "file", "telnet", "dict"}) {
        const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/" + scheme)));
        EXPECT_FALSE(delivery.succeeded) << scheme;
        EXPECT_EQ(delivery.code, -1) << scheme;
        EXPECT_EQ(delivery.body, "") << scheme;
        EXPECT_FALSE(delivery.error.empty()) << scheme;
    }
    // One connection for each of the four initial requests. Following the ftp, telnet or dict
    // redirect would add another, since those lead back to this server; the file redirect can't
    // show here and is covered by the empty body.
    EXPECT_EQ(server.connectionCount(), 4) << "no second connection for any redirect";

    // A client that restricted schemes only for redirects would still open this URL, so the direct
    // case is checked separately.
    const Delivery direct = sendAndWait(makeRequest(HttpRequest::Type::GET, std::string("file://") + path));
    ::unlink(path);
    EXPECT_FALSE(direct.succeeded);
    EXPECT_EQ(direct.body, "") << "a local file is never read";
}

// --- caps ----------------------------------------------------------------------------------

struct CapCase {
    const char* name;
    std::size_t bodySize;
    bool announceLength;  // with Content-Length, or delimited by closing the connection
    bool succeeded;
};

class HttpClientBodyCapTest : public HttpClientTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(HttpClientBodyCapTest, RefusesABodyBeyondTheCap) {
    const CapCase& c = GetParam();
    LocalHttpServer server([&c](const ReceivedRequest&) {
        const std::string body(c.bodySize, 'm');
        if (c.announceLength) {
            return makeReply(200, "OK", body);
        }
        // Without a length the body ends when the connection closes, so the client can't know the
        // size in advance and has to count the bytes as they arrive.
        return Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 0ms};
    });
    HttpClient::getInstance()->setMaxResponseBodySize(4096);

    const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/big")));

    EXPECT_EQ(delivery.succeeded, c.succeeded);
    // Applies to refused bodies too: whatever was collected before the transfer stopped must stay
    // within the cap.
    EXPECT_LE(delivery.body.size(), 4096u);
    if (c.succeeded) {
        EXPECT_EQ(delivery.body.size(), c.bodySize);
    } else {
        EXPECT_EQ(delivery.code, -1);
        EXPECT_NE(delivery.error.find("4096"), std::string::npos) << delivery.error;
    }
}

// The cap is inclusive: 4096 bytes pass and 4097 fail. The announced case can be refused from its
// Content-Length, while the 100000 unannounced bytes must be stopped during the transfer.
INSTANTIATE_TEST_SUITE_P(Bodies, HttpClientBodyCapTest,
                         ::testing::Values(CapCase{"AtTheCap", 4096, true, true},
                                           CapCase{"AtTheCapUnannounced", 4096, false, true},
                                           CapCase{"AnnouncedOver", 4097, true, false},
                                           CapCase{"UnannouncedOver", 100000, false, false}),
                         [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RefusesHeadersBeyondTheCap) {
    LocalHttpServer server([](const ReceivedRequest& received) {
        // The long padding alone, 8000 bytes, exceeds the cap of 4096. The short one shows that
        // ordinary headers still pass under the same setting.
        return makeReply(200, "OK", "ok", "X-Padding: " + std::string(received.target == "/big" ? 8000 : 100, 'p') + "\r\n");
    });
    HttpClient::getInstance()->setMaxResponseHeaderSize(4096);

    const Delivery small = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/small")));
    const Delivery big = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/big")));

    EXPECT_TRUE(small.succeeded);
    EXPECT_FALSE(big.succeeded);
    EXPECT_EQ(big.code, -1);
    EXPECT_LE(big.headers.size(), 4096u);
    EXPECT_NE(big.error.find("header"), std::string::npos) << big.error;
}

// --- callbacks and ownership ---------------------------------------------------------------

class Receiver : public Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) { codes.push_back(response->getResponseCode()); }
    std::vector<long> codes;
};

TEST_F(HttpClientTest, CallsTheTargetsSelectorOnlyWhenNoCallbackIsSet) {
    LocalHttpServer server([](const ReceivedRequest&) { return makeReply(200, "OK", ""); });
    auto* receiver = new Receiver();

    // Built by hand because `makeRequest` would set a callback, and that takes precedence over the
    // selector.
    auto* bySelector = new HttpRequest();
    bySelector->setRequestType(HttpRequest::Type::GET);
    bySelector->setUrl(server.url("/selector"));
    bySelector->setResponseCallback(receiver, static_cast<SEL_HttpResponse>(&Receiver::onResponse));
    EXPECT_EQ(receiver->getReferenceCount(), 2u) << "the request holds its target";
    HttpClient::getInstance()->send(bySelector);
    ASSERT_TRUE(pumpUntil([&] { return receiver->codes.size() == 1; }));

    // Both set: the callback alone.
    HttpRequest* both = makeRequest(HttpRequest::Type::GET, server.url("/both"));
    both->setResponseCallback(receiver, static_cast<SEL_HttpResponse>(&Receiver::onResponse));
    // This returns once the callback has run. The frames after it give a second call, through the
    // selector, the chance to appear.
    sendAndWait(both);
    runFrames(50ms);
    EXPECT_EQ(receiver->codes, std::vector<long>{200});
    EXPECT_EQ(deliveries.size(), 1u);

    // The receiver has three references here: the test's and one from each request. Destroying
    // this request leaves two, and clearing the target of the other leaves one.
    bySelector->release();
    EXPECT_EQ(receiver->getReferenceCount(), 2u) << "still held by the second request";
    both->setResponseCallback(nullptr, nullptr);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);
    receiver->release();
}

TEST_F(HttpClientTest, ReleasesEveryReferenceItTookOnceDelivered) {
    LocalHttpServer server([](const ReceivedRequest&) { return makeReply(200, "OK", "kept"); });
    // Created directly because this test follows the count down to its own last reference and
    // releases that itself, which the fixture would otherwise do again.
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url("/"));
    HttpResponse* kept = nullptr;
    request->setResponseCallback([&kept](HttpClient*, HttpResponse* response) {
        kept = response;
        kept->retain();
    });

    HttpClient::getInstance()->send(request);
    // No frame has run since the send, so the delivery can't have happened yet and the client must
    // still hold the request, however fast the server answers.
    EXPECT_GT(request->getReferenceCount(), 1u) << "held while under way";
    // The condition is looked at only between updates, so the client has finished with the
    // callback, and with its own releases, by the time the counts are read.
    ASSERT_TRUE(pumpUntil([&] { return kept != nullptr; }));

    EXPECT_EQ(kept->getReferenceCount(), 1u) << "only the callback's own reference is left";
    EXPECT_EQ(kept->getHttpRequest(), request);
    EXPECT_EQ(request->getReferenceCount(), 2u) << "the caller's and the kept response's";
    EXPECT_EQ(kept->getResponseDataString(), "kept");
    kept->release();
    // Releasing the last reference destroys the response, which in turn gives up its hold on the
    // request.
    EXPECT_EQ(request->getReferenceCount(), 1u);
    request->release();
}

TEST_F(HttpClientTest, DestroyingTheClientAbandonsPendingWorkWithoutDeliveringIt) {
    LocalHttpServer slow([](const ReceivedRequest&) {
        Reply reply = makeReply(200, "OK", "never seen");
        reply.hold = 120s;
        return reply;
    });
    HttpRequest* underWay = makeRequest(HttpRequest::Type::GET, slow.url("/under-way"));
    HttpRequest* queued = makeRequest(HttpRequest::Type::GET, slow.url("/queued"));
    HttpClient::getInstance()->send(underWay);
    HttpClient::getInstance()->send(queued);
    // Makes sure that the first request has reached the server, so that the deletion below meets
    // one transfer in progress and one request still waiting.
    ASSERT_TRUE(pumpUntil([&] { return slow.requestCount() == 1; }));

    const auto start = std::chrono::steady_clock::now();
    // The reply is 120 seconds away, so returning within 60 means that the destructor interrupted
    // the transfer instead of waiting for it.
    delete HttpClient::getInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "the transfer under way is abandoned";

    // Running frames after the deletion would expose a callback left behind in the scheduler. The
    // counts of 1 below show that the client also gave back its references to both abandoned
    // requests.
    runFrames(200ms);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(underWay->getReferenceCount(), 1u);
    EXPECT_EQ(queued->getReferenceCount(), 1u);
    EXPECT_EQ(slow.requestCount(), 1u);

    // A new client starts its own worker.
    LocalHttpServer quick([](const ReceivedRequest&) { return makeReply(200, "OK", "back"); });
    const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, quick.url("/")));
    EXPECT_TRUE(delivery.succeeded);
    EXPECT_EQ(delivery.body, "back");
}

// --- certificates --------------------------------------------------------------------------

struct TlsCase {
    const char* name;
    const char* subjectAltName;
    bool trusted;  // the client is given the server's certificate as its authority
    bool succeeded;
    // Read only when the case is expected to fail, so the succeeding case leaves it empty.
    const char* errorMentions;
};

class HttpClientTlsTest : public HttpClientTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(HttpClientTlsTest, ChecksTheCertificateAndTheHostName) {
    const TlsCase& c = GetParam();
    LocalTlsServer server(c.subjectAltName);
    if (c.trusted) {
        HttpClient::getInstance()->setCaCertificatesFilename(server.certificateFile());
    }

    const Delivery delivery = sendAndWait(makeRequest(HttpRequest::Type::GET, server.url("/secure")));

    EXPECT_EQ(delivery.succeeded, c.succeeded) << delivery.error;
    // The handshake comes before the HTTP request, so a rejected certificate must leave the server
    // with no request at all.
    EXPECT_EQ(server.requestCount(), c.succeeded ? 1 : 0) << "nothing is sent to an unchecked server";
    if (c.succeeded) {
        EXPECT_EQ(delivery.code, 200);
        EXPECT_EQ(delivery.body, "ok");
    } else {
        EXPECT_EQ(delivery.code, -1);
        EXPECT_NE(delivery.error.find(c.errorMentions), std::string::npos) << delivery.error;
    }
}

// The authority and the host name are tested apart. The first case has a matching address but no
// known authority; the last has a known authority but a certificate for another name, so a client
// that checked only the signature would accept it.
INSTANTIATE_TEST_SUITE_P(
    Certificates, HttpClientTlsTest,
    ::testing::Values(TlsCase{"SelfSignedIsRefused", "IP:127.0.0.1", false, false, "certificate"},
                      TlsCase{"TrustedForThisAddress", "IP:127.0.0.1", true, true, ""},
                      TlsCase{"TrustedButForAnotherHost", "DNS:elsewhere.invalid", true, false, "name"}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kumo::network
