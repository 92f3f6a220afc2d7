#pragma once

// A small HTTPS server for tests, on 127.0.0.1 at a port the system picks. It makes its own
// throw-away self-signed certificate (a fresh EC key, valid for an hour, with the subject
// alternative name the test asks for), writes the certificate to a temporary PEM file that a
// client may be told to trust, and answers every request with "200 OK" and the body "ok".
// Like LocalHttpServer it serves one connection at a time and stops by itself.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace kumo::network::test {

class LocalTlsServer {
public:
    /// `subjectAltName` in OpenSSL's notation, such as "IP:127.0.0.1" or "DNS:example.invalid".
    explicit LocalTlsServer(const std::string& subjectAltName, int maxConnections = 16) {
        makeCertificate(subjectAltName);
        writeCertificateFile();

        _context = ::SSL_CTX_new(::TLS_server_method());
        if (_context == nullptr || ::SSL_CTX_use_certificate(_context, _certificate) != 1 ||
            ::SSL_CTX_use_PrivateKey(_context, _key) != 1) {
            throw std::runtime_error("TLS context");
        }

        _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (_listenFd < 0 || ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(_listenFd, 8) != 0 ||
            ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("bind/listen");
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this, maxConnections] { run(maxConnections); });
    }

    /// What later requests are answered with (by default "200" and the body "ok").
    void setReply(int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(_replyMutex);
        _replyStatus = status;
        _replyBody = body;
    }
    /// The request line and headers of the last request served.
    std::string lastRequest() {
        std::lock_guard<std::mutex> lock(_replyMutex);
        return _lastRequest;
    }

    ~LocalTlsServer() {
        _stop = true;
        if (_thread.joinable()) {
            _thread.join();
        }
        if (_listenFd >= 0) {
            ::close(_listenFd);
        }
        if (_context != nullptr) {
            ::SSL_CTX_free(_context);
        }
        if (_certificate != nullptr) {
            ::X509_free(_certificate);
        }
        if (_key != nullptr) {
            ::EVP_PKEY_free(_key);
        }
        if (!_certificateFile.empty()) {
            ::unlink(_certificateFile.c_str());
        }
    }

    LocalTlsServer(const LocalTlsServer&) = delete;
    LocalTlsServer& operator=(const LocalTlsServer&) = delete;

    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(_port) + path; }
    /// The server's certificate, as a PEM file.
    const std::string& certificateFile() const { return _certificateFile; }
    /// Requests read after a completed handshake.
    int requestCount() const { return _requests; }

private:
    void makeCertificate(const std::string& subjectAltName) {
        _key = ::EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        _certificate = ::X509_new();
        if (_key == nullptr || _certificate == nullptr) {
            throw std::runtime_error("key or certificate");
        }
        ::X509_set_version(_certificate, 2);
        ::ASN1_INTEGER_set(::X509_get_serialNumber(_certificate), 1);
        ::X509_gmtime_adj(::X509_getm_notBefore(_certificate), -3600);
        ::X509_gmtime_adj(::X509_getm_notAfter(_certificate), 3600);
        ::X509_set_pubkey(_certificate, _key);
        X509_NAME* name = ::X509_get_subject_name(_certificate);
        ::X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("kumo test server"), -1, -1, 0);
        ::X509_set_issuer_name(_certificate, name);
        X509_EXTENSION* alternativeName =
            ::X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, subjectAltName.c_str());
        if (alternativeName == nullptr) {
            throw std::runtime_error("subject alternative name");
        }
        ::X509_add_ext(_certificate, alternativeName, -1);
        ::X509_EXTENSION_free(alternativeName);
        if (::X509_sign(_certificate, _key, ::EVP_sha256()) <= 0) {
            throw std::runtime_error("signing");
        }
    }

    void writeCertificateFile() {
        char path[] = "/tmp/kumo-tls-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) {
            throw std::runtime_error("temporary file");
        }
        _certificateFile = path;
        FILE* file = ::fdopen(fd, "w");
        const bool written = file != nullptr && ::PEM_write_X509(file, _certificate) == 1;
        if (file != nullptr) {
            std::fclose(file);
        }
        if (!written) {
            throw std::runtime_error("certificate file");
        }
    }

    void run(int maxConnections) {
        // OpenSSL writes to the socket with plain write(): a client that hung up must give
        // EPIPE here, not end the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        const auto idleLimit = std::chrono::seconds(30);
        auto idleSince = std::chrono::steady_clock::now();
        for (int served = 0; served < maxConnections && !_stop;) {
            if (std::chrono::steady_clock::now() - idleSince > idleLimit) {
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
            // Blocking reads give up after a while, so that a silent client cannot hold us.
            timeval timeout{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            serve(fd);
            ::close(fd);
            ++served;
            idleSince = std::chrono::steady_clock::now();
        }
    }

    void serve(int fd) {
        SSL* connection = ::SSL_new(_context);
        if (connection == nullptr) {
            return;
        }
        ::SSL_set_fd(connection, fd);
        if (::SSL_accept(connection) == 1) {
            std::string head;
            char chunk[1024];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                const int got = ::SSL_read(connection, chunk, sizeof(chunk));
                if (got <= 0) {
                    break;
                }
                head.append(chunk, static_cast<std::size_t>(got));
            }
            if (head.find("\r\n\r\n") != std::string::npos) {
                ++_requests;
                std::string reply;
                {
                    std::lock_guard<std::mutex> lock(_replyMutex);
                    _lastRequest = head.substr(0, head.find("\r\n\r\n"));
                    reply = "HTTP/1.1 " + std::to_string(_replyStatus) + " Reply\r\nContent-Length: " +
                            std::to_string(_replyBody.size()) + "\r\nConnection: close\r\n\r\n" + _replyBody;
                }
                ::SSL_write(connection, reply.data(), static_cast<int>(reply.size()));
            }
            ::SSL_shutdown(connection);
        }
        ::SSL_free(connection);
    }

    std::mutex _replyMutex;
    int _replyStatus = 200;
    std::string _replyBody = "ok";
    std::string _lastRequest;
    EVP_PKEY* _key = nullptr;
    X509* _certificate = nullptr;
    SSL_CTX* _context = nullptr;
    std::string _certificateFile;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::thread _thread;
};

}  // namespace kumo::network::test
