#pragma once
// Where the session gets its links from, and what it needs to know to build the list of
// connection candidates. The window implements it with the real transports (HID
// controller, TCP client, serial ports); merida-cli with the transports its options name;
// tests with fake links or links to an in-process virtual unit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/Link.h"

namespace merida {

class LinkProvider {
public:
    virtual ~LinkProvider() = default;

    // A USB device of the unit's vendor and product is claimed: USB is the first candidate.
    virtual bool UsbDeviceClaimed() const = 0;
    // A network address is set (not 0.0.0.0): the network is the first candidate when no
    // USB device is claimed.
    virtual bool NetworkAddressKnown() const = 0;
    // The serial ports to try, in the order they are tried (ascending port number). Asked
    // afresh at every search.
    virtual std::vector<std::string> SerialPorts() = 0;

    // A new, unopened link of that kind, reporting to `owner`, addressing `unitId`
    // (`serialPort` names the port for a serial link). nullptr when it cannot be made,
    // which counts as a link that does not open.
    virtual std::unique_ptr<Link> CreateLink(LinkKind kind, const std::string& serialPort, LinkOwner& owner,
                                             std::uint8_t unitId) = 0;

    // Run before every search (the connect dialog's Scanning button): the network
    // preparation (start connecting to the address, or clear it in automatic mode).
    virtual void PrepareNetwork() {}
    // The network link was closed by a disconnect: stop the TCP client.
    virtual void NetworkClosed() {}
    // At the start of every search and after a disconnect: ask the HID controller to
    // re-check its devices, so that a unit that came back (or whose device was closed after
    // a read error) is claimed again.
    virtual void RecheckDevices() {}
};

}  // namespace merida
