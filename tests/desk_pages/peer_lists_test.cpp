// Lists and descriptions as long as a tested computer may make them: a select is filled in one
// change of the document however many entries it gets, and a description the controller cut
// says so below what it shows.
#include <gtest/gtest.h>

#include <chrono>

#include "desk/pages/page_host.h"
#include "fakes.h"
#include "platform/xml/xml_cut.h"
#include "remote_codec/messages.h"

namespace hvx::desk {
namespace {

// Unlike the pane in the page table test, this one passes a fake remote, whose fields each test
// sets before opening a page.
struct Pane {
  testing::FakeSettings settings;
  testing::FakeHardware hardware;
  testing::FakeDescription description;
  testing::FakeHandlers handlers;
  testing::FakeRemote remote;
  NullPageView view;
  PageHost host{HVX_PAGES_DIR, MainWindowServices{&hardware, &settings, &description, &handlers, &remote}, &view};

  // The document changes the page's fill-in made.
  int open(int32_t id) {
    // The count is taken after the push, so only changes made while the load completes (the
    // fill-in) are counted.
    host.PushPage(id);
    const int before = view.changes();
    view.completeLoad();
    return view.changes() - before;
  }
};

// The change count for the largest adapter list must equal the count for a single adapter, so
// filling the select does not grow with its entries.
TEST(PeerLists, TheLongestAdapterListIsOneChange) {
  Pane one;
  one.remote.status = 0;
  one.hardware.cardNames = {"eth0"};
  one.hardware.cardTypes = {kNetCardEthernet};
  const int changesForOne = one.open(208);

  Pane most;
  most.remote.status = 0;
  for (int32_t i = 0; i < remote_codec::kMaxNetworkAdapters; ++i) {
    // The "<&>" in each name checks that markup characters end up as option text unchanged.
    most.hardware.cardNames.push_back("veth" + std::to_string(i) + " <&>");
    most.hardware.cardTypes.push_back(i == 1 ? kNetCardLoopback : kNetCardEthernet);
  }
  most.hardware.usableCards = {7};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(most.open(208), changesForOne);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const auto options = most.host.mcmbNetcard().options();
  // One option fewer than adapters, because the loopback at index 1 is left out.
  ASSERT_EQ(options.size(), static_cast<std::size_t>(remote_codec::kMaxNetworkAdapters - 1));
  EXPECT_EQ(options.back().text, "veth" + std::to_string(remote_codec::kMaxNetworkAdapters - 1) + " <&>");
  EXPECT_EQ(options[1].value, "2") << "the loopback is left out, the indices kept";
  // Usable card 7 lands at option 6, because index 1 was dropped before it.
  EXPECT_EQ(most.host.mcmbNetcard().selectedIndex(), 6);
}

TEST(PeerLists, EveryDriveLetterIsOneChange) {
  Pane one;
  one.remote.status = 0;
  one.hardware.drives[kDriveFixed] = 1 << 2;
  const int changesForOne = one.open(203);
  Pane all;
  all.remote.status = 0;
  // A mask with every letter set gives 26 options, A through Z, with the first one selected.
  all.hardware.drives[kDriveFixed] = remote_codec::kDriveLetterMask;
  EXPECT_EQ(all.open(203), changesForOne);
  const auto options = all.host.mcmbDrive().options();
  ASSERT_EQ(options.size(), 26u);
  EXPECT_EQ(options.front().text, "A:\\");
  EXPECT_EQ(options.back().text, "Z:\\");
  EXPECT_EQ(all.host.mcmbDrive().selectedIndex(), 0);
}

TEST(PeerLists, ACutDescriptionSaysSoBelowWhatItShows) {
  std::string file = "<FILE><LOCATION>/etc/hosts</LOCATION><CONTENT>";
  for (int i = 0; i < 10; ++i) file += "<LINE>entry " + std::to_string(i) + "</LINE>";
  file += "</CONTENT></FILE>";
  const std::string line = "The tested computer sent more than can be shown; the rest was cut.";
  // The same ten-line file is shown whole and then cut. In the cut case, entry 2 must be gone and
  // the notice present; in the whole case, the reverse.
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    Pane pane;
    pane.remote.status = 3;
    pane.remote.answer = cut ? *xml::cutToLimits(file, {file.size(), 5, 3}, xml::kCutMark) : file;
    pane.open(27);
    const std::string content = pane.host.document()->getElementById("divContent").innerHTML();
    EXPECT_NE(content.find("entry 1"), std::string::npos) << content;
    EXPECT_EQ(content.find("entry 2") == std::string::npos, cut) << content;
    EXPECT_EQ(content.find(line) != std::string::npos, cut) << content;
  }
}

}  // namespace
}  // namespace hvx::desk
