#pragma once
// merida-sim's command line.

#include <QHostAddress>
#include <QString>

#include "protocol/Command.h"
#include <QStringList>

#include <optional>

#include "sim/UnitCore.h"

namespace merida::sim {

inline constexpr quint16 kDefaultTcpPort = kUnitTcpPort;

struct SimOptions {
    QHostAddress tcpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 tcpPort = kDefaultTcpPort;  // 0: the system chooses (printed on start)
    bool pty = false;
    QString hidName;  // empty: no simulated HID bus
    bool uhid = false;
    UnitConfig unit;
    QString loadPath;
    QString savePath;
    bool verbose = false;
    FaultPlan faults;
    bool helpShown = false;  // --help or --version: the text is in `text`, exit 0
    QString text;
};

// Parses the arguments (the program name first). On a usage error returns nullopt with one
// plain line in `error`.
std::optional<SimOptions> ParseSimOptions(const QStringList& arguments, QString* error);

}  // namespace merida::sim
