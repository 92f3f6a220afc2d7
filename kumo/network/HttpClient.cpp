/*
 * Runs HTTP transfers one after another on a worker thread and hands the results back on the main
 * thread. send copies what a request needs into a Transfer and queues it; networkThread performs
 * it with libcurl, puts the response in _responseQueue and schedules dispatchResponseCallbacks,
 * which calls the requester. Each queue has its own mutex, and neither is held during a transfer
 * or a callback. The retain in send is balanced by releaseUndelivered, after delivery or in the
 * destructor. Destruction has to stop and join the worker before the queues are emptied.
 */
#include "kumo/network/HttpClient.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/network/HttpRequest.h"
#include "kumo/network/HttpResponse.h"

#include <curl/curl.h>

#include <string>
#include <vector>

namespace kumo::network {

namespace {

HttpClient* s_sharedHttpClient = nullptr;

// Schemes a transfer may use, for the first URL and for every redirect.
constexpr const char* kAllowedProtocols = "http,https";

// One destination of received bytes, with its cap.
struct CappedSink {
    std::vector<char>* out = nullptr;
    std::size_t cap = 0;
    // Lets processResponse tell an exceeded cap from other write failures when it words the error.
    bool tooLarge = false;
};

// Appends what libcurl delivers; taking less than all of it makes libcurl fail the transfer.
extern "C" std::size_t appendCapped(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* sink = static_cast<CappedSink*>(userData);
    const std::size_t length = size * count;
    // The first test keeps cap - length from wrapping below zero. With a cap of 10 and 8 bytes
    // stored, 2 more fit (8 > 8 is false), while 3 are refused (8 > 7) and nothing of that piece
    // is stored.
    if (length > sink->cap || sink->out->size() > sink->cap - length) {
        sink->tooLarge = true;
        return 0;
    }
    sink->out->insert(sink->out->end(), data, data + length);
    return length;
}

// A non-zero answer abandons the transfer.
extern "C" int abortWhenQuitting(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(userData)->load() ? 1 : 0;
}

// curl_easy_setopt is variadic and converts nothing, so callers must pass the exact type an option
// expects, such as 1L for a long.
template <class Value>
bool setOption(CURL* curl, CURLoption option, Value value) {
    return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

}  // namespace

// A snapshot of the request and the client's settings, taken in send, so that later changes to
// either do not reach a transfer already queued.
struct HttpClient::Transfer {
    HttpResponse* response = nullptr;  // made and released on the main thread
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    std::string url;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string cookieFilename;
    std::string certificateAuthoritiesFilename;
    int connectTimeout = kDefaultConnectTimeout;
    int readTimeout = kDefaultReadTimeout;
    const std::atomic<bool>* abort = nullptr;
    // Filled while the transfer runs.
    CappedSink bodySink;
    CappedSink headerSink;
};

// --- lifetime ------------------------------------------------------------------------------

HttpClient* HttpClient::getInstance() {
    if (s_sharedHttpClient == nullptr) {
        s_sharedHttpClient = new HttpClient();
    }
    return s_sharedHttpClient;
}

HttpClient::HttpClient() : _self(std::make_shared<HttpClient*>(this)) {
    // Done before the worker can exist, since libcurl's global setup should precede its use on
    // other threads; the matching cleanup comes after the join.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Set under the mutex so that a worker about to wait cannot miss it. It makes the worker
        // leave even with requests still queued.
        _needQuit = true;
    }
    // Ends the running transfer through abortWhenQuitting; _needQuit alone is only looked at
    // between transfers.
    _abortTransfers = true;
    _sleepCondition.notify_all();
    // Joined rather than left to run: the worker uses this object's queues. The transfer under
    // way, if any, is abandoned at libcurl's next progress call, so this returns promptly.
    if (_thread.joinable()) {
        _thread.join();
    }
    // Deliveries already handed to the scheduler hold a weak pointer to this token and do nothing
    // once it is gone. The worker copies _self, so it is reset only after the join.
    _self.reset();

    for (auto& transfer : _requestQueue) {
        releaseUndelivered(transfer->response);
    }
    _requestQueue.clear();
    for (HttpResponse* response : _responseQueue) {
        releaseUndelivered(response);
    }
    _responseQueue.clear();

    if (s_sharedHttpClient == this) {
        s_sharedHttpClient = nullptr;
    }
    curl_global_cleanup();
}

void HttpClient::releaseUndelivered(HttpResponse* response) {
    // Read first, because the release of the response may destroy it. The request's release pairs
    // with the retain in send.
    HttpRequest* request = response->getHttpRequest();
    response->release();
    request->release();
}

bool HttpClient::lazyInitThreadSemphore() {
    // A joinable thread is a running worker here, so later calls do not start a second one.
    if (_thread.joinable()) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = false;
    }
    _thread = std::thread(&HttpClient::networkThread, this);
    return true;
}

// --- main thread ---------------------------------------------------------------------------

void HttpClient::send(HttpRequest* request) {
    lazyInitThreadSemphore();
    if (request == nullptr) {
        return;
    }
    // Responses come back through the director's scheduler; make sure it is there.
    Director::getInstance();

    // Released after delivery.
    request->retain();

    auto transfer = std::make_unique<Transfer>();
    transfer->response = new HttpResponse(request);
    transfer->type = request->getRequestType();
    transfer->url = request->getUrl();
    transfer->body = request->getRequestData();
    transfer->headers = request->getHeaders();
    transfer->cookieFilename = _cookieFilename;
    transfer->certificateAuthoritiesFilename = _caCertificatesFilename;
    transfer->connectTimeout = _timeoutForConnect;
    transfer->readTimeout = _timeoutForRead;
    transfer->abort = &_abortTransfers;
    // Both sinks write straight into the response's own buffers, so the response must live until
    // the transfer is over.
    transfer->bodySink = {transfer->response->getResponseData(), _maxResponseBodySize, false};
    transfer->headerSink = {transfer->response->getResponseHeader(), _maxResponseHeaderSize, false};

    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(std::move(transfer));
    }
    _sleepCondition.notify_one();
}

// Delivers at most one response per call; the worker schedules one call for each response it hands
// over.
void HttpClient::dispatchResponseCallbacks() {
    HttpResponse* response = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (_responseQueue.empty()) {
            return;
        }
        response = _responseQueue.front();
        _responseQueue.pop_front();
    }

    HttpRequest* request = response->getHttpRequest();
    if (const HttpRequestCallback& callback = request->getCallback()) {
        // A copy: the callback may replace the request's callback while it runs.
        HttpRequestCallback call = callback;
        // Called without _responseMutex held, so the callback may send further requests or destroy
        // the client.
        call(this, response);
    } else if (request->getTarget() != nullptr && request->getSelector() != nullptr) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    // The callback may have destroyed the client: only locals from here on.
    releaseUndelivered(response);
}

// --- worker --------------------------------------------------------------------------------

void HttpClient::networkThread() {
    // libcurl writes the text of a failed transfer here; only this thread uses it.
    char errorBuffer[CURL_ERROR_SIZE];

    for (;;) {
        std::unique_ptr<Transfer> transfer;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The quit flag is tested before the queue is touched, so requests still waiting are
            // left for the destructor to release.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            if (_needQuit) {
                break;
            }
            transfer = std::move(_requestQueue.front());
            _requestQueue.pop_front();
        }

        processResponse(*transfer, errorBuffer);

        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            // Queued even when the transfer failed or was abandoned, so every response the worker
            // took on has an owner. The mutex also makes its contents visible to the main thread.
            _responseQueue.push_back(transfer->response);
        }

        if (_abortTransfers.load()) {
            continue;  // the client is going away; its destructor releases what is left
        }
        Director* director = Director::getInstanceIfCreated();
        if (director == nullptr) {
            // The URL is not logged: it may carry a key.
            log("HttpClient: no director to deliver a response to");
            continue;
        }
        // Weak, because the scheduled function may run after the client is destroyed; lock then
        // yields null and the function does nothing.
        std::weak_ptr<HttpClient*> client = _self;
        director->getScheduler()->performFunctionInKumoThread([client] {
            if (std::shared_ptr<HttpClient*> alive = client.lock()) {
                (*alive)->dispatchResponseCallbacks();
            }
        });
    }
}

// Applies the options common to all request types. The first failure makes ok false and skips the
// rest, and the caller then does not start the transfer.
bool HttpClient::configureCURL(void* handle, Transfer& transfer, char* errorBuffer) {
    CURL* curl = static_cast<CURL*>(handle);
    bool ok = setOption(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // CURLOPT_TIMEOUT limits the whole transfer in seconds, connecting included, not the wait for
    // a single read.
    ok = ok && setOption(curl, CURLOPT_TIMEOUT, static_cast<long>(transfer.readTimeout));
    ok = ok && setOption(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(transfer.connectTimeout));
    // Peer certificate and host name are always checked.
    ok = ok && setOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    ok = ok && setOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!transfer.certificateAuthoritiesFilename.empty()) {
        ok = ok && setOption(curl, CURLOPT_CAINFO, transfer.certificateAuthoritiesFilename.c_str());
    }
    // Keeps libcurl from using signals for timeouts, which are not suited to a program with
    // several threads.
    ok = ok && setOption(curl, CURLOPT_NOSIGNAL, 1L);
    ok = ok && setOption(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    ok = ok && setOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    ok = ok && setOption(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Refuses an announced body beyond the cap before it arrives; the write callback catches
    // the rest.
    ok = ok && setOption(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.bodySink.cap));
    if (!transfer.cookieFilename.empty()) {
        // COOKIEFILE is read for the request and COOKIEJAR is written when the handle is cleaned
        // up, so cookies carry over from one transfer to the next although each has its own
        // handle.
        ok = ok && setOption(curl, CURLOPT_COOKIEFILE, transfer.cookieFilename.c_str());
        ok = ok && setOption(curl, CURLOPT_COOKIEJAR, transfer.cookieFilename.c_str());
    }
    ok = ok && setOption(curl, CURLOPT_URL, transfer.url.c_str());
    ok = ok && setOption(curl, CURLOPT_WRITEFUNCTION, &appendCapped);
    ok = ok && setOption(curl, CURLOPT_WRITEDATA, &transfer.bodySink);
    ok = ok && setOption(curl, CURLOPT_HEADERFUNCTION, &appendCapped);
    ok = ok && setOption(curl, CURLOPT_HEADERDATA, &transfer.headerSink);
    ok = ok && setOption(curl, CURLOPT_XFERINFOFUNCTION, &abortWhenQuitting);
    ok = ok && setOption(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(transfer.abort));
    ok = ok && setOption(curl, CURLOPT_NOPROGRESS, 0L);
    return ok;
}

void HttpClient::processResponse(Transfer& transfer, char* errorBuffer) {
    HttpResponse* response = transfer.response;
    // Stays -1 on the early returns below, where no server has answered.
    response->setResponseCode(-1);
    // Emptied because the buffer is shared by successive transfers; old text would otherwise pass
    // for this one's error.
    errorBuffer[0] = '\0';

    using Type = HttpRequest::Type;
    if (transfer.type != Type::GET && transfer.type != Type::POST && transfer.type != Type::PUT &&
        transfer.type != Type::DELETE) {
        response->setSucceed(false);
        response->setErrorBuffer("unknown request type");
        return;
    }

    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        response->setSucceed(false);
        response->setErrorBuffer("could not create a transfer");
        return;
    }

    bool ok = configureCURL(curl, transfer, errorBuffer);

    curl_slist* headerList = nullptr;
    for (const std::string& header : transfer.headers) {
        // Goes through a second variable, because a failed append returns null and would lose the
        // list built so far, which still has to be freed.
        curl_slist* appended = curl_slist_append(headerList, header.c_str());
        if (appended == nullptr) {
            ok = false;
            break;
        }
        headerList = appended;
    }
    if (headerList != nullptr) {
        ok = ok && setOption(curl, CURLOPT_HTTPHEADER, headerList);
    }

    // libcurl would read a null body from standard input.
    const char* body = transfer.body.empty() ? "" : transfer.body.data();
    const auto bodySize = static_cast<curl_off_t>(transfer.body.size());
    switch (transfer.type) {
        case Type::GET:
            // GET and DELETE follow redirects, POST and PUT do not: a 302 to a POST ends as a
            // failure with the text "HTTP status 302".
            ok = ok && setOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
            break;
        case Type::POST:
            ok = ok && setOption(curl, CURLOPT_POST, 1L);
            ok = ok && setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            ok = ok && setOption(curl, CURLOPT_POSTFIELDS, body);
            break;
        case Type::PUT:
            // POSTFIELDS alone would send a POST; this replaces only the method name. The body is
            // not copied by libcurl and stays in transfer until the call is over.
            ok = ok && setOption(curl, CURLOPT_CUSTOMREQUEST, "PUT");
            ok = ok && setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            ok = ok && setOption(curl, CURLOPT_POSTFIELDS, body);
            break;
        case Type::DELETE:
            ok = ok && setOption(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
            ok = ok && setOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
            // Without a body no POSTFIELDS is set, so the DELETE goes out with none.
            if (!transfer.body.empty()) {
                ok = ok && setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
                ok = ok && setOption(curl, CURLOPT_POSTFIELDS, body);
            }
            break;
        case Type::UNKNOWN:
            break;
    }

    long code = -1;
    std::string errorText;
    if (!ok) {
        errorText = "could not set up the transfer";
    } else {
        const CURLcode result = curl_easy_perform(curl);
        if (result == CURLE_OK) {
            long answered = 0;
            if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answered) == CURLE_OK) {
                code = answered;
            } else {
                errorText = "no response code";
            }
        } else if (transfer.bodySink.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            // The cap is tested before the general case, as libcurl itself would report only a
            // write error. CURLE_FILESIZE_EXCEEDED covers a size announced up front, where
            // appendCapped may not have run.
            errorText = "response body larger than " + std::to_string(transfer.bodySink.cap) + " bytes";
        } else if (transfer.headerSink.tooLarge) {
            errorText = "response headers larger than " + std::to_string(transfer.headerSink.cap) + " bytes";
        } else {
            // Prefers the detailed text in the buffer and falls back to libcurl's general wording
            // for the code.
            errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
        }
    }

    curl_easy_cleanup(curl);
    // Freed after the handle, because libcurl keeps a pointer to the list and does not copy it. A
    // null list is accepted.
    curl_slist_free_all(headerList);

    // Only 2xx counts as success: 204 succeeds, while 404 keeps its code and received body but is
    // marked failed.
    const bool succeeded = code >= 200 && code < 300;
    if (!succeeded && errorText.empty()) {
        errorText = "HTTP status " + std::to_string(code);
    }
    response->setResponseCode(code);
    response->setSucceed(succeeded);
    response->setErrorBuffer(succeeded ? std::string() : errorText);
}

}  // namespace kumo::network
