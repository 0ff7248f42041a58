#include "k5/URejInst.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orv {
namespace {

class K5RejInstState : public ::testing::Test {
 protected:
  void SetUp() override { InitK5InstanceStates(); }
  void TearDown() override { FreeK5InstanceStates(); }
};

TEST_F(K5RejInstState, StartUpState) {
  for (std::uint8_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    const TRejInst* r = K5RejInst(i);
    ASSERT_NE(r, nullptr);
    // The invalid handle of the original (all bits one) is descriptor -1.
    EXPECT_EQ(r->hK5ComPort, kInvalidHandle);
    EXPECT_EQ(r->hK5USBPort, kInvalidHandle);
    EXPECT_EQ(static_cast<unsigned>(r->hK5ComPort), 0xFFFFFFFFu);
    EXPECT_TRUE(r->ModemDir);
    EXPECT_EQ(r->SmdrFile, -1);
    EXPECT_EQ(r->K5AT_SD_MMC_Sect, 1505u);
    EXPECT_EQ(r->K5AT_File, -1);
    // Everything else is zero.
    EXPECT_FALSE(r->BufRozSet);
    EXPECT_EQ(r->PlikBuf, nullptr);
    EXPECT_EQ(r->hXLL, nullptr);
    EXPECT_EQ(r->K5XLLGetRoz, nullptr);
    EXPECT_EQ(r->NrSecOut, 0);
    EXPECT_EQ(r->NrSecIn, 0);
    EXPECT_FALSE(r->SecSync);
    EXPECT_EQ(r->Smdr, 0);
    EXPECT_FALSE(r->ModemBrk.load());
    EXPECT_TRUE(r->BufRS232.empty());
    EXPECT_EQ(r->SmdrCnt, 0);
    EXPECT_EQ(r->K5AT_FileName.Length(), 0u);
    EXPECT_EQ(r->SD_MMC_K5AT.Sec_wr, 0u);
    EXPECT_EQ(r->Emu.NgTst, 0xFFFF);
    EXPECT_EQ(r->Emu.BDt[15][31], 0);
    EXPECT_EQ(r->Buf_SD_MMC[1023], 0);
    EXPECT_EQ(r->SmdrData[4095], 0);
    EXPECT_EQ(r->TCPConnect, nullptr);
  }
}

TEST_F(K5RejInstState, InitialisingAgainStartsOver) {
  K5RejInst(4)->NrSecOut = 77;
  K5RejInst(4)->hK5ComPort = 5;
  ASSERT_TRUE(SetK5BufRS232(4, "OK\r\n"));
  InitK5InstanceStates();
  EXPECT_EQ(K5RejInst(4)->NrSecOut, 0);
  EXPECT_EQ(K5RejInst(4)->hK5ComPort, kInvalidHandle);
  EXPECT_EQ(GetK5BufRS232(4), "");
}

TEST_F(K5RejInstState, InstanceOutsideTheTableIsRefused) {
  std::uint8_t buf[8] = {1, 2, 3};
  for (std::uint8_t bad : {std::uint8_t{9}, std::uint8_t{255}}) {
    EXPECT_EQ(K5RejInst(bad), nullptr);
    EXPECT_FALSE(SetK5BufRS232(bad, "x"));
    EXPECT_FALSE(AppendK5BufRS232(bad, "x"));
    EXPECT_EQ(GetK5BufRS232(bad), "");
    EXPECT_EQ(AppendK5SmdrData(bad, buf, 3), 0u);
    EXPECT_EQ(TakeK5SmdrData(bad, buf, sizeof buf), 0u);
    EXPECT_EQ(GetK5SmdrCnt(bad), 0);
  }
  FreeK5InstanceStates();
  EXPECT_EQ(K5RejInst(1), nullptr);
  EXPECT_EQ(GetK5BufRS232(1), "");
}

TEST_F(K5RejInstState, DataFrameBytesHoldAtMost4096) {
  std::vector<std::uint8_t> in(5000);
  for (std::size_t k = 0; k < in.size(); ++k) in[k] = static_cast<std::uint8_t>(k);
  EXPECT_EQ(AppendK5SmdrData(2, in.data(), 4000), 4000u);
  EXPECT_EQ(AppendK5SmdrData(2, in.data() + 4000, 1000), 96u);  // what fits
  EXPECT_EQ(GetK5SmdrCnt(2), 4096);
  EXPECT_EQ(AppendK5SmdrData(2, in.data(), 1), 0u);

  std::vector<std::uint8_t> out(3000);
  EXPECT_EQ(TakeK5SmdrData(2, out.data(), out.size()), 3000u);
  EXPECT_EQ(out, std::vector<std::uint8_t>(in.begin(), in.begin() + 3000));
  EXPECT_EQ(GetK5SmdrCnt(2), 1096);
  EXPECT_EQ(TakeK5SmdrData(2, out.data(), out.size()), 1096u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 1096),
            std::vector<std::uint8_t>(in.begin() + 3000, in.begin() + 4096));
  EXPECT_EQ(GetK5SmdrCnt(2), 0);

  // A damaged count never reads past the buffer.
  K5RejInst(2)->SmdrCnt = 60000;
  EXPECT_EQ(TakeK5SmdrData(2, out.data(), out.size()), 3000u);
  EXPECT_EQ(GetK5SmdrCnt(2), 1096);
}

TEST_F(K5RejInstState, TerminalText) {
  ASSERT_TRUE(SetK5BufRS232(1, "AT"));
  ASSERT_TRUE(AppendK5BufRS232(1, "\r\nOK\r\n"));
  EXPECT_EQ(GetK5BufRS232(1), "AT\r\nOK\r\n");
  EXPECT_EQ(GetK5BufRS232(2), "");
}

TEST_F(K5RejInstState, CardHeaderIsTheTwentyByteRecord) {
  TRejInst* r = K5RejInst(1);
  r->SD_MMC_K5AT.Sec_st = kCardFirstDataBlock;
  EXPECT_EQ(sizeof r->SD_MMC_K5AT, 20u);
  EXPECT_EQ(r->SD_MMC_K5AT.Sec_st, 1505u);
}

TEST(K5RejInstConcurrency, DialogReadsTextWhileTheLinkAppends) {
  InitK5InstanceStates();
  std::thread link([] {
    const std::uint8_t b[16] = {};
    for (int n = 0; n < 2000; ++n) {
      AppendK5BufRS232(3, "x");
      AppendK5SmdrData(3, b, sizeof b);
    }
  });
  std::thread dialog([] {
    std::uint8_t out[512];
    std::size_t taken = 0;
    for (int n = 0; n < 2000; ++n) {
      const std::string s = GetK5BufRS232(3);
      EXPECT_LE(s.size(), 2000u);
      taken += TakeK5SmdrData(3, out, sizeof out);
      (void)K5RejInst(3)->ModemBrk.load();
    }
    EXPECT_LE(taken, 32000u);
  });
  K5RejInst(3)->ModemBrk = true;
  link.join();
  dialog.join();
  EXPECT_EQ(GetK5BufRS232(3).size(), 2000u);
  FreeK5InstanceStates();
}

}  // namespace
}  // namespace orv
