/*
 * Parses merida-sim's command line into SimOptions with QCommandLineParser. Options are checked in
 * order, and the first bad value ends parsing through fail with a one-line message; options that
 * are not given keep SimOptions' defaults. Numbers go through Number, which accepts only base-10
 * unsigned text within an inclusive range, and --tcp goes through ParseEndpoint.
 */
#include "sim/server/SimOptions.h"

#include <QCommandLineParser>

#include <algorithm>

#include "sim/ReplyFrame.h"

namespace merida::sim {
namespace {

std::optional<unsigned> Number(const QString& text, unsigned min, unsigned max) {
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // Example: Number("255", 1, 254) and Number("12a", 1, 254) both give nullopt; Number("7", 1,
    // 254) gives 7.
    if (!ok || value < min || value > max) return std::nullopt;
    return value;
}

// HOST:PORT with HOST an IP address (IPv6 in brackets) or "localhost". No name lookup: the
// simulator never depends on a resolver.
bool ParseEndpoint(const QString& text, QHostAddress& address, quint16& port) {
    // The last colon is used so colons inside an IPv6 address stay in the host: "[::1]:9761" gives
    // host "[::1]" and port "9761".
    const qsizetype colon = text.lastIndexOf(':');
    // Rejects text with no colon (-1) and an empty host such as ":9761" (0).
    if (colon <= 0) return false;
    QString host = text.left(colon);
    // The range starts at 0 because port 0 asks the system to choose.
    const auto p = Number(text.mid(colon + 1), 0, 65535);
    if (!p) return false;
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) {
        // "localhost" maps to the IPv4 loopback address, whatever the resolver would say.
        address = QHostAddress(QHostAddress::LocalHost);
    } else if (!address.setAddress(host)) {
        return false;
    }
    // The cast cannot lose bits: Number capped the value at 65535.
    port = static_cast<quint16>(*p);
    return true;
}

}  // namespace

std::optional<SimOptions> ParseSimOptions(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A virtual MERIDA unit: answers the editor's protocol on TCP, a pseudo-terminal and a "
        "simulated HID bus.");
    // Help is an ordinary option here, so its text is returned in SimOptions instead of being
    // printed by the parser.
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption tcp("tcp", "Listen on HOST:PORT (default 127.0.0.1:9761; port 0 lets the system choose).",
                                 "HOST:PORT");
    const QCommandLineOption pty("pty", "Also serve a pseudo-terminal; its path is printed on start.");
    const QCommandLineOption hid("hid", "Also serve the simulated HID bus on the local socket NAME.", "NAME");
    const QCommandLineOption uhid("uhid", "Also create a kernel HID device through /dev/uhid (needs access to it).");
    const QCommandLineOption id("id", "Unit ID 1-254 (default 1).", "N");
    const QCommandLineOption identity("identity", "Identity text (default \"MERIDA V010 VIRTUAL UNIT\").", "TEXT");
    const QCommandLineOption locked("locked", "Start locked with this lock code (1-4 characters).", "CODE");
    const QCommandLineOption load("load", "Load the preset memories and settings block from a unit file.", "FILE.unt");
    const QCommandLineOption save("save", "Write the preset memories and settings block to a unit file on exit.",
                                  "FILE.unt");
    const QCommandLineOption verbose("verbose", "Print one line per command received.");
    const QCommandLineOption silent("silent", "Carry commands out but never reply.");
    const QCommandLineOption latency("latency", "Delay every reply by MS milliseconds.", "MS");
    const QCommandLineOption dropEvery("drop-every", "Do not send every Nth reply.", "N");
    const QCommandLineOption wrongId("wrong-id", "Reply with another unit ID.");
    const QCommandLineOption garbage("garbage", "Send noise bytes before every reply.");
    const QCommandLineOption disconnectAfter("disconnect-after", "Drop each connection after N frames.", "N");
    parser.addOptions({help, tcp, pty, hid, uhid, id, identity, locked, load, save, verbose, silent, latency,
                       dropEvery, wrongId, garbage, disconnectAfter});

    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    // parse(), unlike process(), returns on an error instead of exiting, so the message reaches
    // the caller.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail("unexpected argument: " + parser.positionalArguments().first());

    SimOptions options;
    // Handled before any value check, so --help shows the help even beside bad values.
    if (parser.isSet(help)) {
        options.helpShown = true;
        options.text = parser.helpText();
        return options;
    }
    // A failed parse may leave tcpAddress half set; that does not matter, because the options are
    // discarded with the error.
    if (parser.isSet(tcp) && !ParseEndpoint(parser.value(tcp), options.tcpAddress, options.tcpPort))
        return fail("--tcp wants HOST:PORT with an IP address or localhost, not " + parser.value(tcp));
    options.pty = parser.isSet(pty);
    if (parser.isSet(hid)) {
        options.hidName = parser.value(hid);
        // Catches an explicitly empty value such as --hid=.
        if (options.hidName.isEmpty()) return fail("--hid wants a socket name");
    }
    options.uhid = parser.isSet(uhid);
    if (parser.isSet(id)) {
        const auto n = Number(parser.value(id), 1, 254);
        if (!n) return fail("--id wants a number from 1 to 254");
        options.unit.unitId = static_cast<std::uint8_t>(*n);
    }
    if (parser.isSet(identity)) {
        const QByteArray text = parser.value(identity).toLocal8Bit();
        // The limit counts bytes in the local 8-bit encoding, not characters.
        if (static_cast<std::size_t>(text.size()) > kMaxPayload) return fail("--identity takes at most 254 bytes");
        options.unit.identity = text.toStdString();
    }
    if (parser.isSet(locked)) {
        // The editor sends the code's first four bytes, zero padded; so is it kept here.
        const QByteArray code = parser.value(locked).toLocal8Bit();
        // Also measured in encoded bytes; a character that encodes to several bytes counts that
        // many times.
        if (code.isEmpty() || code.size() > static_cast<qsizetype>(kLockCodeSize))
            return fail("--locked wants a code of 1 to 4 characters");
        // Zero-initialized, so a short code is padded: "AB" becomes 'A', 'B', 0, 0.
        LockCode lock{};
        std::copy(code.begin(), code.end(), lock.begin());
        options.unit.lockCode = lock;
    }
    // value() gives an empty string for an option that is not set, so these paths stay empty
    // unless given.
    options.loadPath = parser.value(load);
    options.savePath = parser.value(save);
    // Only an option that is set but has an empty value is rejected; leaving the option out is
    // fine.
    if (parser.isSet(load) && options.loadPath.isEmpty()) return fail("--load wants a file");
    if (parser.isSet(save) && options.savePath.isEmpty()) return fail("--save wants a file");
    options.verbose = parser.isSet(verbose);
    options.faults.silent = parser.isSet(silent);
    options.faults.wrongId = parser.isSet(wrongId);
    options.faults.garbage = parser.isSet(garbage);
    if (parser.isSet(latency)) {
        // 0 is accepted and means no delay; the cap is 600000 ms.
        const auto n = Number(parser.value(latency), 0, 600000);
        if (!n) return fail("--latency wants milliseconds from 0 to 600000");
        options.faults.latencyMs = *n;
    }
    if (parser.isSet(dropEvery)) {
        const auto n = Number(parser.value(dropEvery), 1, 1000000);
        if (!n) return fail("--drop-every wants a number of at least 1");
        options.faults.dropEvery = *n;
    }
    if (parser.isSet(disconnectAfter)) {
        // The range is 1 to 1000000000; 0 is rejected.
        const auto n = Number(parser.value(disconnectAfter), 1, 1000000000);
        if (!n) return fail("--disconnect-after wants a number of at least 1");
        options.faults.disconnectAfter = *n;
    }
    return options;
}

}  // namespace merida::sim
