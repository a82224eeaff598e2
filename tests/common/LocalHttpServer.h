#pragma once
// An HTTP server inside the test process, on a free local port so that tests running side by
// side never meet. Routes go on server() before Start; a handler that calls Note is counted.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& server() { return server_; }
    // Binds 127.0.0.1 on a port the system picks and serves until Stop; a failure is fatal to
    // the test.
    void Start();
    // Stops serving and waits for the server's thread; the destructor does it too.
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;

    // Records the request.
    void Note(const httplib::Request& request);
    // Requests noted for `path` so far, and the If-None-Match each one carried ("" for none).
    int Count(const std::string& path);
    std::vector<std::string> IfNoneMatch(const std::string& path);

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> seen_;
};
