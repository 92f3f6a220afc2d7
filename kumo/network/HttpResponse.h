#pragma once

#include "kumo/foundation/Ref.h"

#include <string>
#include <vector>

namespace kumo::network {

class HttpRequest;

/// The outcome of one request: status code, body and raw header lines as received, whether
/// the transfer succeeded and, when it did not, why. Made by the client on the main thread
/// when the request is sent and filled by the transfer.
class HttpResponse : public Ref {
public:
    /// Retains the request for the response's lifetime.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }

    /// True when the transfer completed with a code from 200 to 299.
    bool isSucceed() const { return _succeed; }
    void setSucceed(bool succeed) { _succeed = succeed; }

    /// The body as received (at most the client's body cap).
    std::vector<char>* getResponseData() { return &_responseData; }
    const std::vector<char>& getResponseDataRef() const { return _responseData; }
    std::string getResponseDataString() const { return std::string(_responseData.begin(), _responseData.end()); }

    /// The raw header lines as received, every redirect's included.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    std::string getResponseHeaderString() const {
        return std::string(_responseHeader.begin(), _responseHeader.end());
    }

    /// The HTTP status; -1 when no answer was read.
    long getResponseCode() const { return _responseCode; }
    void setResponseCode(long code) { _responseCode = code; }

    /// Why the transfer failed; empty on success.
    const std::string& getErrorBuffer() const { return _errorBuffer; }
    const char* getErrorBufferCStr() const { return _errorBuffer.c_str(); }
    void setErrorBuffer(const std::string& text) { _errorBuffer = text; }

private:
    HttpRequest* _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = -1;
    std::string _errorBuffer;
};

}  // namespace kumo::network
