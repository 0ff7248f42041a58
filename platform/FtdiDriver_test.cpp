// The libftdi driver against a stand-in library with libftdi's entry points (loaded by the driver
// as the real one is): the bus it lists, opening by serial number, writes, the bytes waiting,
// reads, the transfer settings, a device that vanishes.
#include "platform/FtdiDriver.h"

#include <gtest/gtest.h>
#include <libftdi1/ftdi.h>

#include <numeric>

#include "tests/support/FtdiStandIn.h"

namespace orv {
namespace {

using test::FtdiStandInDevice;
using test::FtdiStandInWorld;
using Bytes = std::vector<std::uint8_t>;

const std::vector<std::pair<std::uint16_t, std::uint16_t>> kIds{{0x0403, 0x6001}, {0x0403, 0x6010}};

FtdiStandInDevice Device(std::string serial, std::string description = "K6 Digital Record",
                         std::uint16_t product = 0x6001) {
  FtdiStandInDevice d;
  d.serial = std::move(serial);
  d.description = std::move(description);
  d.product = product;
  return d;
}

// The driver bound to the stand-in, whose bus holds two modules on the driver's ids, another
// FTDI adapter, and a module on an id the driver does not look at.
class FtdiDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(driver_.Bind(), TBindResult::Bound);
    attachment_ = std::make_unique<test::FtdiStandInAttachment>(ORV_TEST_FTDI_STAND_IN, world_);
    ASSERT_TRUE(attachment_->ok());
    world_.With([](FtdiStandInWorld& w) {
      w.devices.push_back(Device("K6F00001"));
      w.devices.push_back(Device("K6F00002", "K6 or TT9", 0x6010));
      w.devices.push_back(Device("A50285BI", "FT232R USB UART"));
      w.devices.push_back(Device("K6F00003", "K6 Digital Record", 0x6015));
    });
  }
  void TearDown() override {
    driver_.Unbind();
    attachment_.reset();
  }
  FtdiStandInDevice& Dev(std::size_t i) { return world_.devices[i]; }
  template <class F>
  auto With(F f) {
    return world_.With([&](FtdiStandInWorld&) { return f(); });
  }
  // An open module with these bytes waiting in it.
  std::int32_t OpenWith(const Bytes& waiting) {
    With([&] { Dev(0).toHost.assign(waiting.begin(), waiting.end()); });
    return driver_.Open("K6F00001");
  }

  FtdiStandInWorld world_;
  TFtdiDriver driver_{kIds, ORV_TEST_FTDI_STAND_IN};
  std::unique_ptr<test::FtdiStandInAttachment> attachment_;
};

TEST_F(FtdiDriverTest, ListsTheDevicesOfItsIds) {
  std::uint32_t n = 0;
  ASSERT_TRUE(driver_.DeviceCount(n));
  ASSERT_EQ(n, 3u);
  std::vector<std::pair<std::string, std::string>> listed;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string description, serial;
    ASSERT_TRUE(driver_.Description(i, description));
    ASSERT_TRUE(driver_.Serial(i, serial));
    listed.emplace_back(description, serial);
  }
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                        {"K6 Digital Record", "K6F00001"}, {"FT232R USB UART", "A50285BI"}, {"K6 or TT9", "K6F00002"}}))
      << "in the order of the ids";
  std::string text;
  EXPECT_FALSE(driver_.Description(3, text));
  EXPECT_EQ(With([&] { return world_.contexts; }), 0) << "the listing's context is freed";
}

TEST_F(FtdiDriverTest, OpensBySerialNumber) {
  struct Case {
    const char* serial;
    int device;  // the device opened, -1 none
  } cases[] = {
      {"K6F00002", 1},  // on the second id
      {"K6F00001", 0},
      {"K6F0000", -1},   // a prefix is no match
      {"K6F000011", -1},
      {"k6f00001", -1},  // serial numbers are compared exactly
      {"K6F00003", -1},  // a module on an id the settings do not name
      {"", -1},
  };
  std::vector<std::int32_t> handles;
  for (const Case& c : cases) {
    const std::int32_t h = driver_.Open(c.serial);
    EXPECT_EQ(h != kNoHandle, c.device >= 0) << c.serial;
    if (h != kNoHandle) {
      EXPECT_TRUE(With([&] { return Dev(static_cast<std::size_t>(c.device)).open; })) << c.serial;
      handles.push_back(h);
    }
  }
  EXPECT_NE(handles[0], handles[1]);
  EXPECT_EQ(driver_.Open("K6F00001"), kNoHandle) << "a device is not shared";
  // Only the two open devices hold a context.
  EXPECT_EQ(With([&] { return world_.contexts; }), 2);
  driver_.Close(handles[1]);
  EXPECT_FALSE(With([&] { return Dev(0).open; }));
  EXPECT_EQ(With([&] { return world_.contexts; }), 1);
  const std::int32_t again = driver_.Open("K6F00001");
  ASSERT_NE(again, kNoHandle) << "open again once closed";
  EXPECT_NE(again, handles[1]) << "a handle is not given twice";
  driver_.Close(again);
  driver_.Close(handles[0]);
  EXPECT_EQ(With([&] { return world_.contexts; }), 0);
}

TEST_F(FtdiDriverTest, TransferSettingsReachTheDevice) {
  const std::int32_t h = driver_.Open("K6F00001");
  ASSERT_NE(h, kNoHandle);
  EXPECT_TRUE(driver_.SetUsbParameters(h, 65536, 4096));
  EXPECT_TRUE(driver_.SetLatencyTimer(h, 2));
  EXPECT_TRUE(driver_.SetFlowControl(h));
  EXPECT_TRUE(driver_.SetResetPipeRetryCount(h, 255));
  EXPECT_TRUE(driver_.SetTimeouts(h, 5000, 5000));
  With([&] {
    EXPECT_EQ(Dev(0).readChunk, 65536);
    EXPECT_EQ(Dev(0).writeChunk, 4096);
    EXPECT_EQ(Dev(0).latency, 2);
    EXPECT_EQ(Dev(0).flow, SIO_RTS_CTS_HS);
  });
  const std::int32_t none = h + 100;
  EXPECT_FALSE(driver_.SetUsbParameters(none, 65536, 4096));
  EXPECT_FALSE(driver_.SetLatencyTimer(none, 2));
  EXPECT_FALSE(driver_.SetFlowControl(none));
  EXPECT_FALSE(driver_.SetResetPipeRetryCount(none, 255));
  EXPECT_FALSE(driver_.SetTimeouts(none, 5000, 5000));
}

TEST_F(FtdiDriverTest, Writes) {
  const std::int32_t h = driver_.Open("K6F00001");
  ASSERT_NE(h, kNoHandle);
  const Bytes reset{0xD5, 0xFF, 0x8F}, dtmf{0xD5, 0x03, 0x03, 0x08, 1, 2, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t written = 99;
  ASSERT_TRUE(driver_.Write(h, reset.data(), 3, written));
  EXPECT_EQ(written, 3u);
  // A device that takes part of a write: the call worked, and says how much went.
  With([&] { Dev(0).writeLimit = 5; });
  ASSERT_TRUE(driver_.Write(h, dtmf.data(), static_cast<std::uint32_t>(dtmf.size()), written));
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(With([&] { return Dev(0).fromHost; }), (Bytes{0xD5, 0xFF, 0x8F, 0xD5, 0x03, 0x03, 0x08, 1}));
  EXPECT_FALSE(driver_.Write(h + 100, reset.data(), 3, written)) << "no such handle";
  EXPECT_EQ(written, 0u);
  driver_.Close(h);
  EXPECT_FALSE(driver_.Write(h, reset.data(), 3, written)) << "closed";
}

TEST_F(FtdiDriverTest, StatusCountsTheBytesWaiting) {
  struct Case {
    const char* name;
    std::size_t inDevice;
    std::uint32_t waiting;
  } cases[] = {
      {"nothing", 0, 0},
      {"one frame", 3, 3},
      {"more than a USB packet", 4097, 4097},
      {"a full driver buffer", 65536, 65536},
      {"more than the driver buffer: the rest stays in the device", 70000, 65536},
  };
  for (const Case& c : cases) {
    const std::int32_t h = OpenWith(Bytes(c.inDevice, 0x5A));
    ASSERT_NE(h, kNoHandle) << c.name;
    std::uint32_t waiting = 1;
    ASSERT_TRUE(driver_.Status(h, waiting)) << c.name;
    EXPECT_EQ(waiting, c.waiting) << c.name << ": all in one look";
    ASSERT_TRUE(driver_.Status(h, waiting)) << c.name;
    EXPECT_EQ(waiting, c.waiting) << c.name << ": a second look reads nothing twice";
    EXPECT_EQ(With([&] { return Dev(0).toHost.size(); }), c.inDevice - c.waiting) << c.name;
    driver_.Close(h);
  }
  std::uint32_t waiting = 0;
  EXPECT_FALSE(driver_.Status(1000, waiting)) << "no such handle";
}

TEST_F(FtdiDriverTest, ReadsInOrder) {
  Bytes sent(70000);
  std::iota(sent.begin(), sent.end(), std::uint8_t{0});
  const std::int32_t h = OpenWith(sent);
  ASSERT_NE(h, kNoHandle);
  Bytes got;
  std::uint8_t buf[65536];
  std::uint32_t waiting = 0, n = 0;
  // Pieces of every size the engine asks for: a few bytes, the rest, and what comes after.
  for (const std::uint32_t ask : {10u, 65536u, 65536u, 65536u}) {
    ASSERT_TRUE(driver_.Status(h, waiting));
    ASSERT_TRUE(driver_.Read(h, buf, std::min(ask, waiting), n));
    EXPECT_EQ(n, std::min(ask, waiting));
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, sent);
  ASSERT_TRUE(driver_.Read(h, buf, sizeof buf, n));
  EXPECT_EQ(n, 0u) << "nothing waits";
  EXPECT_FALSE(driver_.Read(h + 100, buf, sizeof buf, n));
}

TEST_F(FtdiDriverTest, ADeviceThatVanishes) {
  const std::int32_t h = OpenWith({0xB0, 0xD5, 0xB0, 0x00});
  ASSERT_NE(h, kNoHandle);
  std::uint32_t waiting = 0, n = 0;
  ASSERT_TRUE(driver_.Status(h, waiting));
  With([&] { Dev(0).present = false; });
  // What was read from it before it went can still be taken; nothing more.
  std::uint8_t buf[16];
  ASSERT_TRUE(driver_.Read(h, buf, sizeof buf, n));
  EXPECT_EQ(n, 4u);
  EXPECT_FALSE(driver_.Status(h, waiting));
  const std::uint8_t watchdog[] = {0xD5, 0xFF, 0x8B};
  EXPECT_FALSE(driver_.Write(h, watchdog, 3, n));
  EXPECT_FALSE(driver_.SetLatencyTimer(h, 2));
  std::uint32_t count = 0;
  ASSERT_TRUE(driver_.DeviceCount(count));
  EXPECT_EQ(count, 2u) << "no longer listed";
  driver_.Close(h);
  EXPECT_EQ(With([&] { return world_.contexts; }), 0) << "its context is freed all the same";
  EXPECT_EQ(driver_.Open("K6F00001"), kNoHandle);
  // Plugged in again, it opens.
  With([&] { Dev(0).present = true; });
  const std::int32_t back = driver_.Open("K6F00001");
  EXPECT_NE(back, kNoHandle);
  driver_.Close(back);
}

TEST_F(FtdiDriverTest, UnbindClosesWhatIsOpenAndUnloads) {
  ASSERT_NE(driver_.Open("K6F00001"), kNoHandle);
  ASSERT_NE(driver_.Open("K6F00002"), kNoHandle);
  driver_.Unbind();
  EXPECT_FALSE(driver_.Bound());
  With([&] {
    EXPECT_TRUE(world_.unloaded);
    EXPECT_EQ(world_.contextsAtUnload, 0);
    EXPECT_FALSE(Dev(0).open);
    EXPECT_FALSE(Dev(1).open);
  });
}

TEST(UsbDrivers, FtdiLibraryMissingIncompleteAndPresent) {
  TFtdiDriver missing({{0x0403, 0x6001}}, "libnot-there-at-all.so.9");
  EXPECT_EQ(missing.Bind(), TBindResult::Missing);
  EXPECT_FALSE(missing.Bound());
  TFtdiDriver partial({{0x0403, 0x6001}}, ORV_TEST_FTDI_PARTIAL);
  EXPECT_EQ(partial.Bind(), TBindResult::Incomplete);
  EXPECT_FALSE(partial.Bound());
  std::uint32_t n = 0;
  EXPECT_FALSE(partial.DeviceCount(n));
  EXPECT_EQ(partial.Open("X"), kNoHandle);
  // The real library, where it is installed: it binds, and a machine without modules lists none.
  TFtdiDriver real({{0x0403, 0x6001}});
  if (real.Bind() != TBindResult::Bound) GTEST_SKIP() << "libftdi1 is not installed";
  n = 99;
  if (real.DeviceCount(n)) {
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(real.Open("K6NONE"), kNoHandle);
  real.Unbind();
  EXPECT_FALSE(real.Bound());
}

}  // namespace
}  // namespace orv
