#include "link/hid/UsbLink.h"

#include <algorithm>
#include <array>

namespace merida {

namespace {
constexpr std::size_t kLengthOffset = 4;
}

UsbLink::UsbLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, HidController& controller,
                   QObject* parent)
    : QObject(parent), EngineLink(LinkKind::Usb, scheduler, owner, unitId), controller_(controller) {}

UsbLink::~UsbLink() { Close(); }

bool UsbLink::Open() {
    if (opened_) return false;
    opened_ = true;
    reports_ = QObject::connect(&controller_, &HidController::InputReport, this, &UsbLink::OnInputReport);
    engine_.Start();
    return true;
}

void UsbLink::Close() {
    engine_.Stop();
    QObject::disconnect(reports_);
}

void UsbLink::WriteFrame(ByteView frame, bool resend) {
    (void)resend;
    const std::size_t length = controller_.OutputReportLength();
    // Nothing claimed, or a frame that cannot fit one report: nothing goes out and the
    // time-outs take their course.
    if (length == 0 || frame.size() + 1 > length) return;
    report_.assign(length, 0);
    std::copy(frame.begin(), frame.end(), report_.begin() + 1);
    controller_.WriteReport(report_);
    Log("USB W 00  ", frame, TrafficDirection::Sent);
}

void UsbLink::OnInputReport(quint8 reportId, const QByteArray& data) {
    if (!engine_.IsOpen()) return;
    ByteView bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    // A report carries one frame from its start; the rest of the report is padding. A
    // report that goes on with a frame begun in the one before has no length byte of its
    // own: it is handed over whole, and the cutter skips the padding after the frame.
    if (engine_.PartialFrameBytes() == 0 && bytes.size() > kLengthOffset)
        bytes = bytes.first(std::min(bytes.size(), std::size_t{bytes[kLengthOffset]} + kFrameOverhead));
    if (Logging()) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const std::array<char, 10> prefix{'U', 'S', 'B', ' ', 'R', ' ', kHex[reportId >> 4], kHex[reportId & 0xF], ' ', ' '};
        Log(std::string_view(prefix.data(), prefix.size()), bytes, TrafficDirection::Received);
    }
    engine_.Received(bytes);
}

}  // namespace merida
