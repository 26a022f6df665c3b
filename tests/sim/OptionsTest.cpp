// merida-sim's command line.

#include <gtest/gtest.h>

#include "sim/server/SimOptions.h"

namespace merida::sim {
namespace {

// The parser takes the first entry as the program name, as in argv, so tests supply only the
// options.
std::optional<SimOptions> Parse(QStringList args, QString* error = nullptr) {
    args.prepend("merida-sim");
    return ParseSimOptions(args, error);
}

// Defaults: loopback TCP on port 9761, unit ID 1, an identity starting with "MERIDA V010" (rfind
// at 0 is a starts-with test), no lock, no pty and no HID socket name.
TEST(SimOptions, DefaultsAreALoopbackUnitOne) {
    const auto o = Parse({});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->tcpAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(o->tcpPort, 9761);
    EXPECT_EQ(o->unit.unitId, 1);
    EXPECT_EQ(o->unit.identity.rfind("MERIDA V010", 0), 0u);
    EXPECT_FALSE(o->unit.lockCode);
    EXPECT_FALSE(o->pty);
    EXPECT_TRUE(o->hidName.isEmpty());
}

// The address "[::1]:0" is IPv6 loopback with port 0. "--locked 42" becomes the four-byte code
// {'4', '2', 0, 0}, so shorter codes are padded with zero bytes.
TEST(SimOptions, EveryOptionIsTaken) {
    const auto o = Parse({"--tcp", "[::1]:0", "--pty", "--hid", "bus", "--id", "254", "--identity", "MERIDA V010 X",
                          "--locked", "42", "--load", "a.unt", "--save", "b.unt", "--verbose", "--silent",
                          "--latency", "15", "--drop-every", "3", "--wrong-id", "--garbage", "--disconnect-after",
                          "9"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->tcpAddress, QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_EQ(o->tcpPort, 0);
    EXPECT_TRUE(o->pty);
    EXPECT_EQ(o->hidName, "bus");
    EXPECT_EQ(o->unit.unitId, 254);
    EXPECT_EQ(o->unit.identity, "MERIDA V010 X");
    EXPECT_EQ(o->unit.lockCode, (LockCode{'4', '2', 0, 0}));
    EXPECT_EQ(o->loadPath, "a.unt");
    EXPECT_EQ(o->savePath, "b.unt");
    EXPECT_TRUE(o->verbose);
    EXPECT_TRUE(o->faults.silent);
    EXPECT_EQ(o->faults.latencyMs, 15u);
    EXPECT_EQ(o->faults.dropEvery, 3u);
    EXPECT_TRUE(o->faults.wrongId);
    EXPECT_TRUE(o->faults.garbage);
    EXPECT_EQ(o->faults.disconnectAfter, 9u);
}

TEST(SimOptions, BadValuesAreRefusedWithOneLine) {
    // Unit IDs 0 and 255 are refused while 254 passes above. An address needs both a numeric host
    // and a port that fits 16 bits. Lock codes must have one to four characters. Zero and negative
    // counts are refused, as are unknown options and stray words. An identity of 255 characters is
    // too long.
    const QStringList bad[] = {
        {"--id", "0"},        {"--id", "255"},       {"--id", "x"},          {"--tcp", "9761"},
        {"--tcp", "host:1"},  {"--tcp", "1.2.3.4:70000"}, {"--locked", "12345"}, {"--locked", ""},
        {"--drop-every", "0"}, {"--disconnect-after", "-1"}, {"--latency", "soon"}, {"--nosuch"},
        {"stray"},            {"--identity", QString(255, 'M')},
    };
    for (const auto& args : bad) {
        QString error;
        // Each refusal must come with a non-empty error of a single line.
        EXPECT_FALSE(Parse(args, &error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains('\n'));
    }
}

}  // namespace
}  // namespace merida::sim
