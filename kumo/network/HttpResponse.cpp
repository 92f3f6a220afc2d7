/*
 * Keeps one reference on the request from construction to destruction, so the request outlives its
 * response; null is allowed.
 */
#include "kumo/network/HttpResponse.h"

#include "kumo/network/HttpRequest.h"

namespace kumo::network {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {
    if (_request != nullptr) {
        _request->retain();
    }
}

HttpResponse::~HttpResponse() {
    if (_request != nullptr) {
        _request->release();
    }
}

}  // namespace kumo::network
