#pragma once

#include "kumo/foundation/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kumo::network {

class HttpClient;
class HttpResponse;

/// A member function of a request's target that receives the finished response.
using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);
/// The function object form of the same.
using HttpRequestCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

/// One HTTP request, built and filled by its requester on the main thread and handed to
/// `HttpClient::send`. The client copies what the transfer needs when the request is sent,
/// so changing the request afterwards does not affect that transfer.
class HttpRequest : public Ref {
public:
    enum class Type : std::int32_t {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest() = default;
    /// Releases the target.
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    /// The body sent with POST and PUT; replaces what was set before.
    void setRequestData(const char* buffer, std::size_t length) {
        _requestData.assign(buffer, buffer + (buffer == nullptr ? 0 : length));
    }
    const std::vector<char>& getRequestData() const { return _requestData; }
    std::size_t getRequestDataSize() const { return _requestData.size(); }

    /// For the requester's own use.
    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    /// Calls `selector` on `target` with the response; the target is retained until the
    /// request goes away. A function callback, when set, is called instead.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector) {
        if (target != nullptr) {
            target->retain();
        }
        if (_target != nullptr) {
            _target->release();
        }
        _target = target;
        _selector = selector;
    }
    void setResponseCallback(const HttpRequestCallback& callback) { _callback = callback; }

    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const HttpRequestCallback& getCallback() const { return _callback; }

    /// Not used by the client.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    /// Complete header lines, such as "Content-Type: application/json".
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    HttpRequestCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

}  // namespace kumo::network
