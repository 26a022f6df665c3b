#pragma once
// The PC's serial ports under this system's names, and the rules for opening one.
//
// Listed are /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* devices that exist as real ports,
// in ascending port-number order. The port number of /dev/ttyXn is n + 1 (ttyS0 is the
// first serial port, as COM1 is elsewhere); equal numbers keep the order ttyS, ttyUSB,
// ttyACM. Other names (a pseudo-terminal of the simulator, a symlink) have no number.

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace merida {

inline constexpr int kMinSerialPort = 1;
inline constexpr int kMaxSerialPort = 98;
inline constexpr int kMinSerialBaud = 1200;
inline constexpr int kMaxSerialBaud = 128000;

// Port number of a listed family's device name ("/dev/ttyUSB0" or "ttyUSB0" -> 1);
// nullopt for any other name.
std::optional<int> SerialPortNumber(std::string_view name);

// Sorts names into listing order (numbered ones ascending, then the rest by name).
void SortSerialPorts(std::vector<QString>& names);

// The ports present now, full device paths in listing order.
std::vector<QString> ListSerialPorts();

// The open rules, checked before anything touches the system: a numbered port outside
// 1..98, a baud rate outside 1200..128000, a byte size outside 5..8 or an empty name is
// refused.
bool SerialOpenAllowed(std::string_view name, int baud, int byteSize);

}  // namespace merida
