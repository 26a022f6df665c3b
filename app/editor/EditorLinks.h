#pragma once
// The editor's links: USB through the HID controller, the network to the unit's address
// and every serial port of the PC plus any the user names (the simulator's
// pseudo-terminal). The session asks for the candidates at every search and creates one
// link per attempt through here.

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "session/LinkProvider.h"
#include "ui/EditorContext.h"

namespace merida {

class HidController;
class Scheduler;

class EditorLinks final : public QObject, public LinkProvider {
    Q_OBJECT
public:
    using Address = NetworkSettings;

    // controller may be null (no USB). The address is read at every search, so that the
    // settings dialog's changes take effect at the next one.
    EditorLinks(Scheduler& scheduler, HidController* controller, std::function<Address()> address,
                QObject* parent = nullptr);

    // Ports tried before the system's own, in this order (--serial).
    void AddSerialPort(const QString& path) { extraPorts_.push_back(path); }
    // Whether the PC's own serial ports are candidates (on by default; tests turn them off
    // so that nothing but their own peers is touched).
    void SetSystemSerialPorts(bool include) { systemPorts_ = include; }
    // The network link's progress ("Network Connecting", "Connecting IP:" and the address),
    // for the connect dialog's status line.
    void SetNetworkStatusHandler(std::function<void(const QString&)> handler) { networkStatus_ = std::move(handler); }
    // Called when the claimed unit's USB device goes away.
    void SetUnplugHandler(std::function<void()> handler) { onUnplugged_ = std::move(handler); }
    // Called when reading the claimed device failed, with the message for the user
    // ("READ ERROR: " and the system's text). The device has been closed by then.
    void SetReadErrorHandler(std::function<void(const QString&)> handler) { onReadError_ = std::move(handler); }
    // Claims the unit's USB device if one is present and none is claimed.
    void ClaimUsb();

    bool UsbDeviceClaimed() const override;
    bool NetworkAddressKnown() const override;
    std::vector<std::string> SerialPorts() override;
    std::unique_ptr<Link> CreateLink(LinkKind kind, const std::string& serialPort, LinkOwner& owner,
                                     std::uint8_t unitId) override;
    void RecheckDevices() override;

    // "a.b.c.d" of an address.
    static QString Dotted(const std::array<int, 4>& octets);

private:
    Scheduler& scheduler_;
    HidController* controller_;
    std::function<Address()> address_;
    std::vector<QString> extraPorts_;
    bool systemPorts_ = true;
    std::function<void()> onUnplugged_;
    std::function<void(const QString&)> onReadError_;
    std::function<void(const QString&)> networkStatus_;
};

}  // namespace merida
