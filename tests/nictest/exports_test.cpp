// The exported interface of libHalvexNICTest.so on the live machine.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "nictest/halvex_nic.h"

namespace {

// Before HVXNetOpen the count call fails yet still writes 0 into count, and after HVXNetClose it
// fails again, so the list exists only between open and close.
TEST(HalvexNicExports, LoopbackIsListedAsLoopbackWhileTheListIsOpen) {
  int32_t count = -1;
  EXPECT_EQ(HVXNetGetCount(&count), NET_RESULT_FAIL);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(HVXNetOpen(0), NET_RESULT_OK);
  ASSERT_EQ(HVXNetGetCount(&count), NET_RESULT_OK);
  bool found = false;
  for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
    char name[1024];
    // The buffer is filled with spaces, not zeros, so the comparison with "lo" succeeds only if
    // HVXNetGetName writes its own terminating NUL.
    std::memset(name, ' ', sizeof name);
    ASSERT_EQ(HVXNetGetName(i, name), NET_RESULT_OK);
    if (std::string(name) != "lo") continue;
    found = true;
    int32_t type = -1;
    // Nine bytes hold "Loopback" and its terminator exactly, so a longer type text would overrun.
    char text[9] = {};
    EXPECT_EQ(HVXNetGetType(i, &type, text), NET_RESULT_OK);
    EXPECT_EQ(type, 2);
    EXPECT_STREQ(text, "Loopback");
  }
  EXPECT_TRUE(found);
  char name[260] = "keep";
  // Index count is one past the last entry; the failing call must leave the caller's buffer as it
  // was.
  EXPECT_EQ(HVXNetGetName(static_cast<uint32_t>(count), name), NET_RESULT_FAIL);
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(HVXNetClose(), NET_RESULT_OK);
  EXPECT_EQ(HVXNetGetCount(&count), NET_RESULT_FAIL);
}

TEST(HalvexNicExports, SharesEndAtOnceAndErrorGettersKeepNothing) {
  char buffer[16384];
  EXPECT_EQ(HVXNetGetSharedFolders(nullptr, buffer), NET_RESULT_NO_MORE);
  EXPECT_EQ(HVXNetGetLastErrorCode(0), NET_RESULT_OK);
  EXPECT_EQ(HVXNetGetLastErrorMsg(0), NET_RESULT_OK);
  EXPECT_EQ(HVXNetGetLastErrorProc(0), NET_RESULT_OK);
}

TEST(HalvexNicExports, PingRefusesMissingRecords) {
  PingReply reply{};
  EXPECT_EQ(HVXNetPing(nullptr, &reply), NET_RESULT_FAIL);
  PingRequest request{};
  EXPECT_EQ(HVXNetPing(&request, nullptr), NET_RESULT_FAIL);
}

TEST(HalvexNicExports, PingsLoopback) {
  const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  // The probe socket is closed at once; it only tells whether raw ICMP is allowed for this
  // process.
  if (fd < 0) GTEST_SKIP() << "raw ICMP sockets are not permitted here";
  close(fd);
  PingRequest request{1, "127.0.0.1", 128, 1000, 32};
  PingReply reply{};
  EXPECT_EQ(HVXNetPing(&request, &reply), NET_RESULT_OK);
  EXPECT_STREQ(reply.Address, "127.0.0.1");
}

}  // namespace
