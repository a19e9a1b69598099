// The export's document handling, class dispatch and last error, on a fixture machine.
#include <gtest/gtest.h>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/get_description.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::hwdesc::testing {
namespace {

// An XmlRuntime whose two answers are fixed at construction, so a test can make the export fail
// either at the availability check or at document creation.
class FailingRuntime final : public XmlRuntime {
 public:
  FailingRuntime(bool available, bool creates) : available_(available), creates_(creates) {}
  bool available() override { return available_; }
  // When creates_ is set, a real empty document is made and passed out as a raw pointer the caller
  // must free. Otherwise null stands for a failed creation.
  xmlDoc* newDocument() override { return creates_ ? xml::createDocument().release() : nullptr; }

 private:
  bool available_;
  bool creates_;
};

// Every call in a test shares one recorded machine and one last-error object. That lets a test see
// how a later call keeps, changes or clears the error an earlier one left.
class Dispatch : public ::testing::Test {
 protected:
  int32_t call(xmlDoc** doc, int32_t component, int32_t index, XmlRuntime& runtime) {
    return getXmlDescription(doc, component, index, fixture.machine(), runtime, error);
  }
  // Uses a working libxml runtime; the index defaults to 0.
  int32_t call(xmlDoc** doc, int32_t component, int32_t index = 0) {
    LibxmlRuntime runtime;
    return call(doc, component, index, runtime);
  }

  FixtureMachine fixture{"intel-desktop"};
  DescriptionLastError error;
};

// The first call fails at the runtime and sets code 5. The second passes no document slot at all,
// and must fail without overwriting that code.
TEST_F(Dispatch, NullDocumentArgumentFailsAndKeepsTheLastError) {
  FailingRuntime broken(false, false);
  xmlDoc* doc = nullptr;
  EXPECT_EQ(call(&doc, 1, 0, broken), 0);
  ASSERT_EQ(error.code(), 5);
  EXPECT_EQ(getXmlDescription(nullptr, 1, 0, fixture.machine(), broken, error), 0);
  EXPECT_EQ(error.code(), 5);
}

// Each case pairs a runtime failure with the code and text it must leave. The next call, with a
// working runtime, must succeed and reset the code to 0 and the text to empty.
TEST_F(Dispatch, ErrorsFiveAndSixAreSetAndClearedByTheNextSuccess) {
  struct Case {
    bool available;
    bool creates;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {false, true, 5, "Cannot find ClassID for \"Microsoft.XMLDOM\""},
      {true, false, 6, "Cannot create instance of Dispatch"},
  };
  for (const Case& c : cases) {
    FailingRuntime runtime(c.available, c.creates);
    xmlDoc* doc = nullptr;
    EXPECT_EQ(call(&doc, 1, 0, runtime), 0);
    // A failed call must not hand over a document.
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.description(), c.text);

    // doc is still null here, so this success creates a fresh document. DocumentPtr owns it at
    // once, so each round frees its own.
    ASSERT_EQ(call(&doc, 1), 1);
    xml::DocumentPtr owned(doc);
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.description(), "");
  }
}

// Unknown component codes, negative or large, still return 1. They hand over a new document with
// no root and clear the stale error set just before.
TEST_F(Dispatch, CodesWithoutAWriterSucceedAndWriteNothing) {
  for (int32_t code : {-1, 20, 1000}) {
    xmlDoc* doc = nullptr;
    error.set(6, "stale");
    EXPECT_EQ(call(&doc, code), 1) << code;
    xml::DocumentPtr owned(doc);
    ASSERT_NE(doc, nullptr) << "a document is still handed over for code " << code;
    EXPECT_EQ(xml::documentElement(doc), nullptr) << code;
    EXPECT_EQ(error.code(), 0);
  }
}

// The later calls reuse the document from the first. The first class's element stays the root, and
// later classes are appended as its children in call order, so CDROMS_DVDS and then IDE end the
// list.
TEST_F(Dispatch, ClassesGatherUnderTheFirstRootOfOneDocument) {
  xmlDoc* doc = nullptr;
  ASSERT_EQ(call(&doc, 1), 1);
  xml::DocumentPtr owned(doc);
  xmlDoc* same = doc;
  ASSERT_EQ(call(&doc, 4), 1);
  ASSERT_EQ(call(&doc, 18), 1);
  EXPECT_EQ(doc, same);
  xmlNode* root = xml::documentElement(doc);
  EXPECT_EQ(xml::nameOf(root), "MEMORY");
  const auto names = childNames(root);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "CDROMS_DVDS");
  EXPECT_EQ(names.back(), "IDE");
}

// A root-less document that the caller made and still owns is filled in place: the pointer stays
// the same and the class element becomes its root. mine keeps ownership, so no second DocumentPtr
// is taken.
TEST_F(Dispatch, ACallersEmptyDocumentGetsTheClassAsItsRoot) {
  xml::DocumentPtr mine = xml::createDocument();
  xmlDoc* doc = mine.get();
  ASSERT_EQ(call(&doc, 3), 1);
  EXPECT_EQ(doc, mine.get());
  EXPECT_EQ(xml::nameOf(xml::documentElement(doc)), "HARDDISKS");
}

// On the "vm" fixture, codes 2 and 18 produce no element, so the caller's document must serialize
// exactly as before.
TEST_F(Dispatch, AnEmptyClassLeavesTheCallersDocumentUnchanged) {
  FixtureMachine vm("vm");
  xml::DocumentPtr mine = xml::createDocument();
  xml::NodePtr root = xml::createElement(mine.get(), "REPORT");
  xml::appendToDocument(mine.get(), root);
  const std::string before = xml::serialize(mine.get());
  xmlDoc* doc = mine.get();
  LibxmlRuntime runtime;
  for (int32_t code : {2, 18}) {
    ASSERT_EQ(getXmlDescription(&doc, code, 0, vm.machine(), runtime, error), 1);
  }
  EXPECT_EQ(xml::serialize(mine.get()), before);
}

TEST_F(Dispatch, MemoryIgnoresTheIndex) {
  // Index 5 and index 0 of code 1 must serialize identically.
  EXPECT_EQ(xml::serialize(describe(fixture.machine(), 1, 5).get()),
            xml::serialize(describe(fixture.machine(), 1, 0).get()));
}

// An index makes the single item element replace the class root. Two classes differ: processors
// give one element whatever the index, and one PHYSICALDRIVE stays inside HARDDISKS. idPath is a
// slash-separated path from the root to the item's number.
TEST_F(Dispatch, AnIndexSelectsOneItemInTheRootsPlace) {
  struct Case {
    int32_t component;
    int32_t index;
    const char* rootName;
    const char* idPath;
    const char* id;
  };
  const Case cases[] = {
      {0, 3, "PROCESSOR", "ID", "1"},          // one processor describes all, whatever the index
      {2, 1, "FDD", "ID", "1"},
      {4, 1, "CDROM_DVD", "ID", "1"},
      {3, 2, "HARDDISKS", "PHYSICALDRIVE/PHYSDRIVENO", "2"},   // disks stay inside HARDDISKS
  };
  for (const Case& c : cases) {
    const auto doc = describe(fixture.machine(), c.component, c.index);
    xmlNode* root = xml::documentElement(doc.get());
    ASSERT_NE(root, nullptr) << c.rootName;
    EXPECT_EQ(xml::nameOf(root), c.rootName);
    EXPECT_EQ(textAt(root, c.idPath), c.id) << c.rootName;
  }
  // No count element for one item.
  const auto disk = describe(fixture.machine(), 3, 2);
  // The child list is exactly the chosen drive followed by LOGICALDRIVES.
  EXPECT_EQ(childNames(xml::documentElement(disk.get())), (std::vector<std::string>{"PHYSICALDRIVE", "LOGICALDRIVES"}));
}

// Index 7 lies past the last item on this fixture. Floppies and optical drives then give no root
// at all, while HARDDISKS is still written, holding only LOGICALDRIVES.
TEST_F(Dispatch, AnIndexPastTheLastItemWritesNothingButHardDisksKeepTheirLogicalDrives) {
  for (int32_t component : {2, 4}) {
    const auto doc = describe(fixture.machine(), component, 7);
    EXPECT_EQ(xml::documentElement(doc.get()), nullptr) << component;
  }
  const auto disks = describe(fixture.machine(), 3, 7);
  EXPECT_EQ(childNames(xml::documentElement(disks.get())), std::vector<std::string>{"LOGICALDRIVES"});
}

TEST_F(Dispatch, IdeAnswersOnlyIndexZeroAndOne) {
  EXPECT_NE(xml::documentElement(describe(fixture.machine(), 18, 1).get()), nullptr);
  EXPECT_EQ(xml::documentElement(describe(fixture.machine(), 18, 2).get()), nullptr);
}

// Over four fixtures and three classes, the count element's text must equal the number of item
// children, and the i-th item's id must be i+1. A class with no root on a fixture is skipped.
TEST_F(Dispatch, CountElementsMatchTheItemsAndIdsRunFromOne) {
  struct Shape {
    int32_t component;
    const char* item;
    const char* idName;
    const char* count;
  };
  const Shape shapes[] = {{2, "FDD", "ID", "FDDSNO"},
                          {3, "PHYSICALDRIVE", "PHYSDRIVENO", "PHYSICALDRIVESNO"},
                          {4, "CDROM_DVD", "ID", "CDROMS_DVDSNO"}};
  for (const char* name : {"intel-desktop", "amd-desktop", "laptop", "vm"}) {
    FixtureMachine machine(name);
    for (const Shape& s : shapes) {
      const auto doc = describe(machine.machine(), s.component);
      xmlNode* root = xml::documentElement(doc.get());
      if (root == nullptr) continue;
      const auto items = children(root, s.item);
      EXPECT_EQ(textAt(root, s.count), std::to_string(items.size())) << name << " " << s.item;
      for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(textAt(items[i], s.idName), std::to_string(i + 1));
    }
  }
}

}  // namespace
}  // namespace hvx::hwdesc::testing
