#pragma once
// What the end-to-end tests share: a virtual unit on 127.0.0.1, a folder of their own, and
// stored memories.

#include <QHostAddress>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "curves/ControlRanges.h"
#include "model/UnitModel.h"
#include "sim/UnitCore.h"
#include "sim/server/TcpUnitServer.h"

namespace merida::test {

// What a program run printed and how it ended.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// A virtual unit on 127.0.0.1 (system-chosen port).
class Unit {
public:
    explicit Unit(sim::UnitConfig config = {}, sim::FaultPlan faults = {})
        : core(std::move(config)), server(core, faults) {
        QString error;
        EXPECT_TRUE(server.Listen(QHostAddress(QHostAddress::LocalHost), 0, &error)) << error.toStdString();
    }
    quint16 Port() const { return server.Port(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    sim::UnitCore core;
    sim::TcpUnitServer server;
};

// A new folder under the system's temporary one, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "merida-e2e-") {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    bool Empty() const { return std::filesystem::is_empty(path_); }

private:
    std::filesystem::path path_;
};

// A stored memory with varied content: the stored marker, a name, and bytes that differ
// from the default image everywhere the file format carries them, within what every
// control can hold (restore refuses other values without --force).
inline Image StoredMemory(int seed) {
    Image image = DefaultImage();
    std::mt19937 random(static_cast<unsigned>(seed));
    for (std::size_t i = 2; i < 1445; ++i) image[i] = static_cast<std::uint8_t>(random());
    image[0] = 0xFF;
    const std::string name = "Memory " + std::to_string(seed);
    std::fill(image.begin() + 2, image.begin() + 16, ' ');
    std::copy(name.begin(), name.end(), image.begin() + 2);
    image[1445] = image[1446] = image[1447] = 0;
    return ClampedToTheControls(image);
}

}  // namespace merida::test
