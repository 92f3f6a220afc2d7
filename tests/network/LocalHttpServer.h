#pragma once

// A small HTTP/1.1 server for tests: listens on 127.0.0.1 on a port the system picks, answers
// one connection at a time on its own thread with what the test's handler returns, and
// records every request. It stops by itself after a bounded number of connections or when
// it has been idle too long, and at the latest when it is destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kumo::network::test {

struct ReceivedRequest {
    std::string method;
    std::string target;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    /// The value of the first header with this name (any case), or "" when there is none.
    std::string header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() == name.size() &&
                std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                return value;
            }
        }
        return "";
    }
};

struct Reply {
    std::string raw;  // written as it is, then the connection is closed
    /// Waits this long before answering, or until the client hangs up.
    std::chrono::milliseconds hold{0};
};

/// An answer with a status, a body and extra header lines (each ending in "\r\n").
inline Reply makeReply(int code, const std::string& reason, const std::string& body,
                       const std::string& extraHeaders = "") {
    return {"HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body,
            std::chrono::milliseconds(0)};
}

class LocalHttpServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    explicit LocalHttpServer(Handler handler, int maxConnections = 64) : _handler(std::move(handler)) {
        _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_listenFd < 0) {
            throw std::runtime_error("socket");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(_listenFd, 8) != 0 ||
            ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(_listenFd);
            throw std::runtime_error("bind/listen");
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this, maxConnections] { run(maxConnections); });
    }

    ~LocalHttpServer() {
        _stop = true;
        _thread.join();
        ::close(_listenFd);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    std::vector<ReceivedRequest> requests() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }
    /// Connections accepted, whether or not they carried an HTTP request.
    int connectionCount() const { return _connections; }

    std::size_t requestCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests.size();
    }

private:
    static constexpr auto kIdleLimit = std::chrono::seconds(30);
    static constexpr std::size_t kMaxRequestBytes = 1 << 20;

    void run(int maxConnections) {
        auto idleSince = std::chrono::steady_clock::now();
        for (int served = 0; served < maxConnections && !_stop;) {
            if (std::chrono::steady_clock::now() - idleSince > kIdleLimit) {
                break;
            }
            pollfd listening{_listenFd, POLLIN, 0};
            if (::poll(&listening, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept(_listenFd, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            ++_connections;
            serve(fd);
            ::close(fd);
            ++served;
            idleSince = std::chrono::steady_clock::now();
        }
    }

    // Reads into `buffer` until it holds `wanted` bytes or the peer stops sending.
    bool readUntil(int fd, std::string& buffer, const std::function<bool()>& enough) {
        char chunk[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!enough()) {
            if (_stop || buffer.size() > kMaxRequestBytes || std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            pollfd peer{fd, POLLIN, 0};
            if (::poll(&peer, 1, 20) <= 0) {
                continue;
            }
            const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
            if (got <= 0) {
                return false;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

    void serve(int fd) {
        std::string data;
        if (!readUntil(fd, data, [&] { return data.find("\r\n\r\n") != std::string::npos; })) {
            return;
        }
        const std::size_t headEnd = data.find("\r\n\r\n");
        ReceivedRequest request;
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart < headEnd) {
            std::size_t lineEnd = data.find("\r\n", lineStart);
            const std::string line = data.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            if (first) {
                first = false;
                const std::size_t space1 = line.find(' ');
                const std::size_t space2 = line.find(' ', space1 + 1);
                request.method = line.substr(0, space1);
                request.target = line.substr(space1 + 1, space2 - space1 - 1);
                continue;
            }
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ') {
                ++valueStart;
            }
            request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
        }
        if (request.header("Expect") == "100-continue") {
            const char* proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(fd, proceed, std::strlen(proceed), MSG_NOSIGNAL);
        }
        const std::string lengthText = request.header("Content-Length");
        const std::size_t bodyLength = lengthText.empty() ? 0 : std::stoul(lengthText);
        const std::size_t bodyStart = headEnd + 4;
        if (!readUntil(fd, data, [&] { return data.size() >= bodyStart + bodyLength; })) {
            return;
        }
        request.body = data.substr(bodyStart, bodyLength);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back(request);
        }

        const Reply reply = _handler(request);
        hold(fd, reply.hold);
        std::size_t sent = 0;
        while (sent < reply.raw.size()) {
            const ssize_t wrote = ::send(fd, reply.raw.data() + sent, reply.raw.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(wrote);
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read everything before the socket goes.
        std::string rest;
        readUntil(fd, rest, [] { return false; });
    }

    // Waits out the hold, ending early when the client hangs up or the server stops.
    void hold(int fd, std::chrono::milliseconds duration) {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (!_stop && std::chrono::steady_clock::now() < until) {
            pollfd peer{fd, POLLIN, 0};
            if (::poll(&peer, 1, 20) > 0) {
                char byte;
                if (::recv(fd, &byte, 1, MSG_PEEK) <= 0) {
                    return;
                }
            }
        }
    }

    Handler _handler;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _connections{0};
    mutable std::mutex _mutex;
    std::vector<ReceivedRequest> _requests;
    std::thread _thread;
};

}  // namespace kumo::network::test
