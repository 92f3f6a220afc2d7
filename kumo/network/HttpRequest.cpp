/*
 * Gives back the reference that setResponseCallback took on the target.
 */
#include "kumo/network/HttpRequest.h"

namespace kumo::network {

HttpRequest::~HttpRequest() {
    if (_target != nullptr) {
        _target->release();
    }
}

}  // namespace kumo::network
