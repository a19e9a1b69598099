// The tested computer's printout against a controller whose texts hold line breaks: every line
// printed is one of the program's own, the controller's text shown with its breaks as "\n".
#include <gtest/gtest.h>

#include <sstream>

#include "remote_codec/messages.h"
#include "remote_client/client_session.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/loopback_session.h"

namespace hvx::remoteclient {
namespace {

namespace k = remote_codec;
using desk::remote::testing::FaultPeer;
using desk::remote::testing::freePort;
using desk::remote::testing::le;
using desk::remote::testing::pumpUntil;
using desk::remote::testing::str;

TEST(PrintedLines, AControllersLineBreaksAreShownNotObeyed) {
  std::ostringstream out;
  const auto session = desk::remote::testing::loopbackSession(out);
  ASSERT_NE(session, nullptr);
  FaultPeer controller;
  ASSERT_TRUE(desk::remote::testing::connectController(controller, *session, "ctl\n-> 3 connect answer: forged"));
  // A deletion whose first character, the one printed, is a line break: nothing is deleted.
  controller.send(k::kMsgCleanupToolsRequest, str("\n-> 32 deleted"));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgCleanupToolsResponse).empty(); }));
  EXPECT_EQ(controller.bodiesOf(k::kMsgCleanupToolsResponse).back(), le({0}));

  const std::string printed = out.str();
  EXPECT_NE(printed.find("<- 2 connect request from ctl\\n-> 3 connect answer: forged\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("<- 31 clean-up deletion \\n\n"), std::string::npos) << printed;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("forged") != std::string::npos) {
      EXPECT_EQ(line.rfind("<- 2 connect request from ", 0), 0u) << line;
    }
    EXPECT_NE(line.rfind("-> 32 deleted", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace hvx::remoteclient
