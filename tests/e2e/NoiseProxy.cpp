// merida-test-proxy: a TCP relay on 127.0.0.1 between a client (merida-cli, the editor)
// and a unit (merida-sim), which spoils the unit's replies in one chosen way. What the
// client sends reaches the unit unchanged; the unit's byte stream is cut into frames and
// every Nth reply is spoilt. Deterministic: the same exchange gives the same output.
//
//   merida-test-proxy --to PORT [--mode MODE] [--every N] [--listen PORT]
//
// Modes (every N-th reply, counted over all connections, N from --every):
//   clean     nothing changed
//   drop      the reply is not sent
//   split     every reply goes out in segments of at most 4 bytes, 1 ms apart; the last
//             3 bytes of every Nth reply come 20 ms after the rest
//   bogus     the noise 10 02 01 00 FF goes out before the reply (a frame start whose
//             length byte claims 263 bytes)
//   stale     the reply before it is sent again instead of it
//   badcheck  the reply's check byte is wrong (its trailer stays right)
//
// Prints "proxy 127.0.0.1:PORT" and "ready" once listening, and one line per connection
// the client closes: "closed replies R spoilt S". Runs until SIGTERM or SIGINT. Only ever
// listens on and connects to 127.0.0.1.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "protocol/FrameCutter.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

enum class Mode { Clean, Drop, Split, Bogus, Stale, BadCheck };

constexpr std::size_t kSegment = 4;
constexpr auto kSegmentGap = std::chrono::milliseconds(1);
constexpr auto kLateTail = std::chrono::milliseconds(20);
constexpr std::size_t kTailBytes = 3;

volatile std::sig_atomic_t gStop = 0;
extern "C" void OnStop(int) { gStop = 1; }

struct Options {
    int to = 0;
    int listen = 0;
    Mode mode = Mode::Clean;
    unsigned every = 10;
};

// Bytes due to leave at a given time.
struct Chunk {
    Clock::time_point due;
    Bytes bytes;
};

struct Pair {
    int client = -1;
    int unit = -1;
    merida::FrameCutter cutter;
    std::deque<Chunk> toClient;  // in order of due time
    Bytes toUnit;
    Bytes previous;  // the unit's reply before the current one
    bool closing = false;
    bool unitGone = false;  // the unit closed: what it sent still reaches the client
};

unsigned long gReplies = 0;
unsigned long gSpoilt = 0;

int Loopback(int port, bool listening) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    if (listening) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
            ::close(fd);
            return -1;
        }
    } else {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

void Later(Pair& p, Clock::time_point due, Bytes bytes) {
    if (!p.toClient.empty() && p.toClient.back().due > due) due = p.toClient.back().due;
    p.toClient.push_back({due, std::move(bytes)});
}

// One reply of the unit, as the mode has it reach the client.
void Relay(Pair& p, const Options& o, const Bytes& reply) {
    ++gReplies;
    const bool hit = o.every != 0 && gReplies % o.every == 0;
    const auto now = Clock::now();
    Bytes out = reply;
    switch (o.mode) {
        case Mode::Clean: break;
        case Mode::Drop:
            if (hit) {
                ++gSpoilt;
                out.clear();
            }
            break;
        case Mode::Split: {
            ++gSpoilt;
            const std::size_t head = reply.size() > kTailBytes ? reply.size() - kTailBytes : 0;
            auto at = now;
            for (std::size_t i = 0; i < head; i += kSegment, at += kSegmentGap)
                Later(p, at, Bytes(reply.begin() + static_cast<long>(i),
                                   reply.begin() + static_cast<long>(std::min(head, i + kSegment))));
            Later(p, hit ? at + kLateTail : at, Bytes(reply.begin() + static_cast<long>(head), reply.end()));
            p.previous = reply;
            return;
        }
        case Mode::Bogus:
            if (hit) {
                ++gSpoilt;
                out.insert(out.begin(), {0x10, 0x02, 0x01, 0x00, 0xFF});
            }
            break;
        case Mode::Stale:
            if (hit && !p.previous.empty()) {
                ++gSpoilt;
                out = p.previous;
            }
            break;
        case Mode::BadCheck:
            if (hit) {
                ++gSpoilt;
                out.back() ^= 0xA5;
            }
            break;
    }
    p.previous = reply;
    if (!out.empty()) Later(p, now, std::move(out));
}

bool WriteAll(int fd, Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return false;
        }
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(sent));
    return true;
}

bool ParseMode(const std::string& text, Mode& mode) {
    const struct {
        const char* name;
        Mode mode;
    } kModes[] = {{"clean", Mode::Clean}, {"drop", Mode::Drop},   {"split", Mode::Split},
                  {"bogus", Mode::Bogus}, {"stale", Mode::Stale}, {"badcheck", Mode::BadCheck}};
    for (const auto& m : kModes)
        if (text == m.name) {
            mode = m.mode;
            return true;
        }
    return false;
}

int Usage(const char* why) {
    std::fprintf(stderr, "merida-test-proxy: %s\nusage: merida-test-proxy --to PORT [--mode "
                         "clean|drop|split|bogus|stale|badcheck] [--every N] [--listen PORT]\n", why);
    return 2;
}

void Close(Pair& p) {
    if (p.client >= 0) ::close(p.client);
    if (p.unit >= 0) ::close(p.unit);
    p.client = p.unit = -1;
    std::printf("closed replies %lu spoilt %lu\n", gReplies, gSpoilt);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage(("missing value after " + a).c_str());
        const std::string v = argv[++i];
        if (a == "--to") {
            o.to = std::atoi(v.c_str());
        } else if (a == "--listen") {
            o.listen = std::atoi(v.c_str());
        } else if (a == "--every") {
            o.every = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--mode") {
            if (!ParseMode(v, o.mode)) return Usage(("unknown mode " + v).c_str());
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    if (o.to <= 0 || o.to > 65535) return Usage("--to PORT is needed");

    struct sigaction stop {};
    stop.sa_handler = OnStop;
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);

    const int server = Loopback(o.listen, true);
    if (server < 0) return Usage("cannot listen on 127.0.0.1");
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&bound), &length);
    std::printf("proxy 127.0.0.1:%d\nready\n", ntohs(bound.sin_port));
    std::fflush(stdout);

    std::list<Pair> pairs;
    while (!gStop) {
        std::vector<pollfd> fds{{server, POLLIN, 0}};
        std::vector<std::pair<Pair*, bool>> owners{{nullptr, false}};  // (pair, is the client side)
        auto wait = std::chrono::milliseconds(200);
        const auto now = Clock::now();
        for (auto& p : pairs) {
            const bool clientWaiting = !p.toClient.empty() && p.toClient.front().due <= now;
            fds.push_back({p.client, static_cast<short>(POLLIN | (clientWaiting ? POLLOUT : 0)), 0});
            owners.emplace_back(&p, true);
            fds.push_back({p.unitGone ? -1 : p.unit, static_cast<short>(POLLIN | (p.toUnit.empty() ? 0 : POLLOUT)), 0});
            owners.emplace_back(&p, false);
            if (!p.toClient.empty() && !clientWaiting)
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(p.toClient.front().due - now));
        }
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(wait.count(), 0)));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int unit = Loopback(o.to, false);
                if (unit < 0) {
                    ::close(client);
                } else {
                    const int on = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    pairs.emplace_back();
                    pairs.back().client = client;
                    pairs.back().unit = unit;
                }
            }
        }
        for (std::size_t i = 1; i < fds.size() && ready > 0; ++i) {
            Pair& p = *owners[i].first;
            const bool clientSide = owners[i].second;
            if (p.closing || (!clientSide && p.unitGone)) continue;
            const short events = fds[i].revents;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                std::uint8_t buffer[4096];
                const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
                    if (clientSide) {
                        p.closing = true;
                    } else {
                        p.unitGone = true;
                    }
                    continue;
                }
                if (n > 0 && clientSide) p.toUnit.insert(p.toUnit.end(), buffer, buffer + n);
                if (n > 0 && !clientSide)
                    p.cutter.Feed(merida::ByteView(buffer, static_cast<std::size_t>(n)),
                                  [&](merida::ByteView frame) { Relay(p, o, Bytes(frame.begin(), frame.end())); });
            }
            if (!clientSide && !p.toUnit.empty() && !WriteAll(p.unit, p.toUnit)) p.closing = true;
        }
        // What is due goes to the clients, in order.
        const auto after = Clock::now();
        for (auto& p : pairs) {
            while (!p.closing && !p.toClient.empty() && p.toClient.front().due <= after) {
                Bytes& bytes = p.toClient.front().bytes;
                if (!WriteAll(p.client, bytes)) {
                    p.closing = true;
                    break;
                }
                if (!bytes.empty()) break;  // the socket is full; the rest waits
                p.toClient.pop_front();
            }
        }
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->closing || (it->unitGone && it->toClient.empty())) {
                Close(*it);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& p : pairs) Close(p);
    ::close(server);
    return 0;
}
