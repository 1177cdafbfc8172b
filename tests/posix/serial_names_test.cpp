/*
 * Runs serial_adapters on a temporary folder of symbolic links and checks which it lists, in what
 * order and with what path. The fixture builds the tree afresh for each test, and the tests add
 * their links before the call.
 */
#include "platform/posix/serial_names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kesmo::posix {
namespace {

namespace fs = std::filesystem;

// A folder laid out as udev lays out /dev/serial/by-id: links to devices.
class SerialNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folders.
    root_ = fs::temp_directory_path() / ("kesmo-by-id-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "by-id");
    for (const char* device : {"ttyUSB0", "ttyACM0"}) std::ofstream(root_ / device) << "";
  }
  void TearDown() override { fs::remove_all(root_); }
  // The target need not exist, so a dangling link can be made.
  void link(const char* name, const char* device) { fs::create_symlink(root_ / device, root_ / "by-id" / name); }
  std::string by_id() const { return (root_ / "by-id").string(); }

  fs::path root_;
};

TEST_F(SerialNames, AdaptersByNameInOrderAndNoLinkThatLeadsNowhere) {
  link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  link("usb-Arduino__www.arduino.cc__0043_7543-if00", "ttyACM0");
  link("usb-Prolific_unplugged-if00-port0", "ttyUSB9");  // the device went away
  link(".hidden", "ttyUSB0");
  const auto found = serial_adapters(by_id());
  // Four links give two adapters: ttyUSB9 was never created, and the dot name is skipped though
  // its device exists.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "usb-Arduino__www.arduino.cc__0043_7543-if00");
  // The device is the link's own path, not the ttyACM0 it leads to.
  EXPECT_EQ(found[0].device, by_id() + "/usb-Arduino__www.arduino.cc__0043_7543-if00");
  EXPECT_EQ(found[1].name, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
}

TEST_F(SerialNames, NoFolderIsNoAdapter) {
  EXPECT_TRUE(serial_adapters(by_id()).empty());
  EXPECT_TRUE(serial_adapters((root_ / "absent").string()).empty());
  EXPECT_TRUE(serial_adapters((root_ / "ttyUSB0").string()).empty());  // a file, not a folder
}

}  // namespace
}  // namespace kesmo::posix
