// A download into a file against any answer: the input's first byte picks the kind of file
// (song, PNG cover, JPEG cover, blade package) and whether an older copy is there; the rest is
// sent as it is, status line, headers and body, by a server on 127.0.0.1 that then hangs up.
// Afterwards the target is either the older copy (or nothing) or a file that passed every
// check, and no temporary file is left beside it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/DownloadCheck.h"
#include "platform/http/WebRequest.h"

namespace {

namespace fs = std::filesystem;

const char* const kNames[] = {"level.ogg", "cover.png", "cover.jpg", "katana.glb"};
const std::string kOlder = "the older copy";

// Header lines that could send the client anywhere else are dropped (with their folded
// continuation lines): the answer must stay on this machine.
std::string StayingHere(const std::string& reply) {
    const std::size_t end = reply.find("\r\n\r\n");
    const std::size_t headEnd = end == std::string::npos ? reply.size() : end;
    std::string out;
    bool dropping = false;
    std::size_t at = 0;
    while (at < headEnd) {
        std::size_t next = reply.find('\n', at);
        if (next == std::string::npos || next > headEnd) next = headEnd;
        else ++next;
        const std::string line = reply.substr(at, next - at);
        std::string lower;
        for (const char c : line) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (!continuation) dropping = lower.find("location") != std::string::npos || lower.find("alt-svc") != std::string::npos;
        if (!dropping) out += line;
        at = next;
    }
    return out + reply.substr(headEnd);
}

class Server {
public:
    Server() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(socket_, 64);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach(); // lives as long as the fuzzing process
    }
    void SetReply(std::string reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Serve() {
        while (true) {
            const int connection = ::accept(socket_, nullptr, nullptr);
            if (connection < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto got = ::recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                reply = reply_;
            }
            for (std::size_t sent = 0; sent < reply.size();) {
                const auto wrote = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                sent += static_cast<std::size_t>(wrote);
            }
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }

    int socket_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string reply_;
};

fs::path Folder() {
    // Never destroyed, so that the clean-up at exit still finds it.
    static const fs::path* folder = [] {
        std::string pattern = (fs::temp_directory_path() / "plexa-http-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* made = new fs::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return made;
    }();
    return *folder;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    if (size < 1) return 0;
    const fs::path target = Folder() / kNames[data[0] & 3];
    const bool olderCopy = (data[0] & 4) != 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Folder(), ignored)) fs::remove(entry.path(), ignored);
    if (olderCopy) std::ofstream(target, std::ios::binary) << kOlder;

    server.SetReply(StayingHere(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
    auto request = platform::WebRequest::Get(server.Url("/file"));
    request->SetTimeouts(5, 5);
    request->SetOutputFile(target.string());
    request->Send();
    while (!request->isDone()) std::this_thread::sleep_for(std::chrono::microseconds(50));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder(), ignored)) names.push_back(entry.path().filename().string());
    if (names.size() > 1) std::abort(); // a temporary file was left behind
    const bool kept = request->error().empty() && !request->isNetworkError() && !request->isHttpError();
    if (!fs::exists(target)) {
        if (olderCopy || (kept && request->responseCode() != 304)) std::abort();
        return 0;
    }
    const std::string held = Read(target);
    if (olderCopy && held == kOlder) {
        // Only a failure or a 304 leaves the older copy.
        if (kept && request->responseCode() != 304) std::abort();
        return 0;
    }
    // Something new took the name: it must be a whole answer of the kind the name says.
    if (!kept || (request->responseCode() != 200 && request->responseCode() != 206)) std::abort();
    if (held.size() != request->downloadedBytes()) std::abort();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(held.data());
    if (!platform::DownloadCheck::Content(target.filename().string(), {bytes, held.size()}).empty()) std::abort();
    return 0;
}
