#pragma once
// The descriptions the tested side sends: a component's (code 0-18) or a configuration file's
// (code 19, index = file id) from HalvexDisc, as XML text. One too large for a message is
// answered with its beginning, cut where an element ends and carrying the cut mark, so the
// controller shows what came and says that the rest was cut. A configuration file's cut answer
// is kept with the file's identity (device, inode, size, change times) and given again while
// the file is unchanged: a peer that asks for it again and again has it built once.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace hvx::remoteclient {

// The description from HalvexDisc; nullopt when the library cannot describe it.
std::optional<std::string> describe(int32_t component, int32_t index);

class SentDescriptions {
 public:
  using Describe = std::function<std::optional<std::string>(int32_t component, int32_t index)>;
  // A description longer than `maxBytes` is cut to `cutBytes`.
  SentDescriptions(std::size_t maxBytes, std::size_t cutBytes, Describe describeWith = describe);

  struct Answer {
    std::optional<std::string> xml;   // nullopt: nothing to describe
    std::size_t builtBytes = 0;       // the description as built, before any cut
    bool cut = false;
    bool kept = false;                // given again, not built
  };
  Answer component(int32_t component);
  Answer file(int32_t fileId);

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  struct Kept {
    Stamp stamp;
    Answer answer;
  };
  Answer build(int32_t component, int32_t index);
  static std::optional<Stamp> stampOf(int32_t fileId);

  std::size_t maxBytes_;
  std::size_t cutBytes_;
  Describe describe_;
  std::map<int32_t, Kept> keptFiles_;
};

}  // namespace hvx::remoteclient
