/*
 * Recognises serial device names of three families and turns them into port numbers. Those numbers
 * drive the sorting of listed ports and the checks on an open request. Parse is the one parser all
 * of them share: it takes a bare name or a path directly under /dev, then a family prefix followed
 * by one to four decimal digits. ListSerialPorts keeps only the system's ports that parse, then
 * sorts them with SortSerialPorts.
 */
#include "link/serial/SerialPorts.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

namespace merida {

namespace {

constexpr std::array<std::string_view, 3> kFamilies{"ttyS", "ttyUSB", "ttyACM"};

struct Parsed {
    int number;
    std::size_t family;
};

std::optional<Parsed> Parse(std::string_view name) {
    // A name with a slash must sit directly in /dev: "/dev/ttyS0" passes, while "/dev/pts/ttyS0"
    // or "/tmp/ttyS0" gives nullopt. A name without a slash is taken as it stands.
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        if (name.substr(0, slash) != "/dev") return std::nullopt;
        name.remove_prefix(slash + 1);
    }
    for (std::size_t f = 0; f < kFamilies.size(); ++f) {
        const auto family = kFamilies[f];
        // At least one character must follow the prefix, so a bare "ttyUSB" matches no family.
        if (name.size() <= family.size() || name.substr(0, family.size()) != family) continue;
        const auto digits = name.substr(family.size());
        // More than four digits, or any non-digit, returns nullopt at once instead of trying the
        // next family; four digits keep from_chars within int.
        if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int n = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The number is the device index plus one: "ttyACM3" gives number 4, family 2.
        return Parsed{n + 1, f};
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> SerialPortNumber(std::string_view name) {
    if (auto p = Parse(name)) return p->number;
    return std::nullopt;
}

void SortSerialPorts(std::vector<QString>& names) {
    auto key = [](const QString& name) {
        const QByteArray utf8 = name.toUtf8();
        const auto p = Parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        // Parsed names sort first (false before true), then by number, then by family (ttyS,
        // ttyUSB, ttyACM), then by full name. Unparsed names share 0, 0 and order by name alone,
        // so ttyUSB0 (1, 1) precedes ttyS1 (2, 0).
        return std::make_tuple(!p.has_value(), p ? p->number : 0, p ? p->family : 0, name);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return key(a) < key(b); });
}

std::vector<QString> ListSerialPorts() {
    std::vector<QString> names;
    for (const auto& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        const QByteArray utf8 = path.toUtf8();
        if (SerialPortNumber(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
            names.push_back(path);
    }
    SortSerialPorts(names);
    return names;
}

bool SerialOpenAllowed(std::string_view name, int baud, int byteSize) {
    if (name.empty()) return false;
    if (baud < kMinSerialBaud || baud > kMaxSerialBaud) return false;
    if (byteSize < 5 || byteSize > 8) return false;
    // Numbered ports must lie within kMinSerialPort..kMaxSerialPort; unnumbered names pass once
    // baud and byte size are in range.
    if (const auto number = SerialPortNumber(name)) return *number >= kMinSerialPort && *number <= kMaxSerialPort;
    return true;
}

}  // namespace merida
