#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kumo::network {

class HttpRequest;
class HttpResponse;

/// Sends HTTP requests one after the other on a worker thread and hands every finished
/// response back to its requester on the main thread, through the director's scheduler.
///
/// The client is used from the main thread: `send`, the settings and destruction happen
/// there, and the callbacks run there. The worker never touches a reference count: the
/// response is made (retaining its request) when the request is sent, the worker only fills
/// it in, and the main thread releases both after delivery.
///
/// Transfers keep certificate and host-name checks on, follow at most 10 redirects and only
/// to http or https, and refuse bodies and header blocks beyond their caps.
class HttpClient {
public:
    static constexpr int kDefaultConnectTimeout = 30;
    static constexpr int kDefaultReadTimeout = 60;
    static constexpr std::size_t kDefaultMaxResponseBodySize = 16u * 1024u * 1024u;
    static constexpr std::size_t kDefaultMaxResponseHeaderSize = 64u * 1024u;
    static constexpr long kMaxRedirects = 10;

    /// The client, created on first use.
    static HttpClient* getInstance();

    /// Stops the worker (a transfer under way is abandoned), releases the requests and
    /// responses not delivered yet without calling their callbacks, and clears the singleton.
    virtual ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Queues the request; its callback later receives the response on the main thread.
    /// The request is retained until then. A null request is ignored.
    void send(HttpRequest* request);

    /// Seconds allowed to connect and for the whole transfer. They apply to requests sent
    /// afterwards; 0 means no limit.
    int getTimeoutForConnect() const { return _timeoutForConnect; }
    void setTimeoutForConnect(int seconds) { _timeoutForConnect = seconds; }
    int getTimeoutForRead() const { return _timeoutForRead; }
    void setTimeoutForRead(int seconds) { _timeoutForRead = seconds; }

    /// Largest body and largest block of header lines a response may carry (every redirect's
    /// headers count); a transfer that brings more fails. Apply to requests sent afterwards.
    std::size_t getMaxResponseBodySize() const { return _maxResponseBodySize; }
    void setMaxResponseBodySize(std::size_t bytes) { _maxResponseBodySize = bytes; }
    std::size_t getMaxResponseHeaderSize() const { return _maxResponseHeaderSize; }
    void setMaxResponseHeaderSize(std::size_t bytes) { _maxResponseHeaderSize = bytes; }

    /// PEM file of the certificate authorities that servers are checked against; empty (the
    /// default) uses the system's store. Applies to requests sent afterwards.
    const std::string& getCaCertificatesFilename() const { return _caCertificatesFilename; }
    void setCaCertificatesFilename(const std::string& filename) { _caCertificatesFilename = filename; }

    /// File that cookies are read from and written to; empty (the default) keeps none.
    const std::string& getCookieFilename() const { return _cookieFilename; }
    void setCookieFilename(const std::string& filename) { _cookieFilename = filename; }

protected:
    HttpClient();

    /// Starts the worker on the first call; true.
    bool lazyInitThreadSemphore();

private:
    /// Everything one transfer needs, copied from the request when it is sent, so that the
    /// worker reads nothing the main thread may change.
    struct Transfer;

    void networkThread();
    /// Performs one transfer and fills its response.
    static void processResponse(Transfer& transfer, char* errorBuffer);
    /// The options every transfer shares; false when one could not be set.
    static bool configureCURL(void* curl, Transfer& transfer, char* errorBuffer);
    /// Delivers the oldest finished response (main thread).
    void dispatchResponseCallbacks();
    /// Releases a response and the reference `send` took on its request (main thread).
    static void releaseUndelivered(HttpResponse* response);

    int _timeoutForConnect = kDefaultConnectTimeout;
    int _timeoutForRead = kDefaultReadTimeout;
    std::size_t _maxResponseBodySize = kDefaultMaxResponseBodySize;
    std::size_t _maxResponseHeaderSize = kDefaultMaxResponseHeaderSize;
    std::string _cookieFilename;
    std::string _caCertificatesFilename;

    // The request queue, the quit flag and the worker's wake-up share one mutex, so that a
    // request queued while the worker decides to sleep always wakes it.
    std::mutex _requestMutex;
    std::condition_variable _sleepCondition;
    std::deque<std::unique_ptr<Transfer>> _requestQueue;
    bool _needQuit = false;
    // Read by a running transfer, which is abandoned when the client goes away.
    std::atomic<bool> _abortTransfers{false};

    std::mutex _responseMutex;
    std::deque<HttpResponse*> _responseQueue;

    std::thread _thread;
    // Deliveries queued on the scheduler hold a weak reference: once the client is gone
    // they do nothing.
    std::shared_ptr<HttpClient*> _self;
};

}  // namespace kumo::network
