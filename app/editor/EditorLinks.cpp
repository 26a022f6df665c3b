#include "app/editor/EditorLinks.h"

#include <algorithm>

#include "link/hid/HidController.h"
#include "link/hid/UsbLink.h"
#include "link/serial/SerialLink.h"
#include "link/serial/SerialPorts.h"
#include "link/tcp/TcpLink.h"

namespace merida {

EditorLinks::EditorLinks(Scheduler& scheduler, HidController* controller, std::function<Address()> address,
                         QObject* parent)
    : QObject(parent), scheduler_(scheduler), controller_(controller), address_(std::move(address)) {
    if (controller_ == nullptr) return;
    connect(controller_, &HidController::DevicesChanged, this, &EditorLinks::ClaimUsb);
    connect(controller_, &HidController::Unplugged, this, [this] {
        if (onUnplugged_) onUnplugged_();
    });
    connect(controller_, &HidController::ReadError, this, [this](int /*errorCode*/, const QString& text) {
        // The device's reader has stopped, so it would stay claimed but deaf and every
        // later search would try it first in vain: close it, so that the next search (or
        // disconnect) opens it afresh.
        controller_->Release();
        if (onReadError_) onReadError_(text);
    });
}

void EditorLinks::ClaimUsb() {
    if (controller_ != nullptr && !controller_->IsClaimed()) controller_->ClaimUnit();
}

QString EditorLinks::Dotted(const std::array<int, 4>& octets) {
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

bool EditorLinks::UsbDeviceClaimed() const { return controller_ != nullptr && controller_->IsClaimed(); }

bool EditorLinks::NetworkAddressKnown() const {
    const Address a = address_();
    return !a.automatic && a.octets != std::array<int, 4>{0, 0, 0, 0};
}

std::vector<std::string> EditorLinks::SerialPorts() {
    // The ports the user named come first: a silent system port would otherwise hold the
    // search for its whole watchdog before the one asked for is tried.
    std::vector<std::string> ports;
    for (const QString& p : extraPorts_) {
        const std::string path = p.toStdString();
        if (std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
    }
    if (systemPorts_) {
        for (const QString& p : ListSerialPorts()) {
            const std::string path = p.toStdString();
            if (std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
        }
    }
    return ports;
}

std::unique_ptr<Link> EditorLinks::CreateLink(LinkKind kind, const std::string& serialPort, LinkOwner& owner,
                                              std::uint8_t unitId) {
    switch (kind) {
        case LinkKind::Usb:
            if (controller_ == nullptr) return nullptr;
            return std::make_unique<UsbLink>(owner, scheduler_, unitId, *controller_);
        case LinkKind::Network: {
            const Address a = address_();
            if (a.automatic) return nullptr;
            auto link = std::make_unique<TcpLink>(owner, scheduler_, unitId, Dotted(a.octets),
                                                   a.port != 0 ? a.port : TcpLink::kDefaultPort);
            if (networkStatus_) link->SetStatusSink(networkStatus_);
            return link;
        }
        case LinkKind::Serial:
            return std::make_unique<SerialLink>(owner, scheduler_, unitId, QString::fromStdString(serialPort));
    }
    return nullptr;
}

void EditorLinks::RecheckDevices() {
    if (controller_ == nullptr) return;
    controller_->CheckDevices();
    ClaimUsb();
}

}  // namespace merida
