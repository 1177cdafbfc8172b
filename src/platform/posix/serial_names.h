// Serial adapters as the system names them: udev links every USB serial
// adapter in /dev/serial/by-id under its maker, model and serial number
// (usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0), a name that stays when
// the adapter moves to another socket or another /dev/ttyUSB number.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kesmo::posix {

inline constexpr const char* SERIAL_BY_ID = "/dev/serial/by-id";

// The adapters in `folder`, by name; none when it does not exist (no USB
// serial adapter is plugged in).
std::vector<platform::SerialAdapter> serial_adapters(const std::string& folder = SERIAL_BY_ID);

}  // namespace kesmo::posix
