/*
 * Runs an httplib server on its own thread, with the port bound first so that Url can use it once
 * Start returns. Handlers note requests on server threads while the test reads them, so a mutex
 * guards the map.
 */
#include "common/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>

LocalHttpServer::LocalHttpServer() {
    server_.set_keep_alive_timeout(1); // stopping waits out idle connections
}

LocalHttpServer::~LocalHttpServer() { Stop(); }

void LocalHttpServer::Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0) << "Can't bind a local port";
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Listening begins on the other thread, so this polls up to 5000 times, 1 ms apart.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server_.is_running()) << "the local server did not start";
}

void LocalHttpServer::Stop() {
    server_.stop();
    // Not joinable before Start or after an earlier Stop, so the destructor can repeat the call.
    if (thread_.joinable()) thread_.join();
}

std::string LocalHttpServer::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void LocalHttpServer::Note(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    seen_[request.path].push_back(request.get_header_value("If-None-Match"));
}

int LocalHttpServer::Count(const std::string& path) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(seen_[path].size());
}

std::vector<std::string> LocalHttpServer::IfNoneMatch(const std::string& path) {
    std::lock_guard lock(mutex_);
    return seen_[path];
}
