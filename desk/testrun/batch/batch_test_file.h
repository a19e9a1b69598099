#pragma once
// A batch test file (*.bt) in memory: the chosen tests as (name, ID) pairs, the number of
// passes and the batch-log options. The file is UTF-8 XML, one element per line, each line
// ended by CR LF; the class knows nothing about what the stored IDs mean.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hvx::desk {

class CBatchTestFile {
 public:
  // Largest batch file read: a full tree of tests is a few kilobytes.
  static constexpr size_t kMaxFileBytes = 1u << 20;

  int32_t BatchTestsNo() const { return static_cast<int32_t>(tests_.size()); }
  const std::string& Version() const { return version_; }
  void Version(std::string value) { version_ = std::move(value); }
  const std::string& LogFile() const { return logFile_; }
  void LogFile(std::string value) { logFile_ = std::move(value); }
  int32_t TestPasses() const { return passes_; }
  void TestPasses(int32_t value) { passes_ = value; }
  bool OverwriteLog() const { return overwriteLog_; }
  void OverwriteLog(bool value) { overwriteLog_ = value; }
  bool CreateLog() const { return createLog_; }
  void CreateLog(bool value) { createLog_ = value; }

  // Entry Index (from 0); "" outside 0 … BatchTestsNo − 1.
  std::string BatchTestIDByIdx(int32_t Index) const;
  std::string BatchTestNameByIdx(int32_t Index) const;
  void ClearBatchTestIDs() { tests_.clear(); }
  void AddTestId(const std::string& strName, const std::string& strID) { tests_.emplace_back(strName, strID); }

  // Writes the whole file through a temporary file renamed over strFileName, so an old file is
  // either kept whole or replaced whole. False with
  // "[CBatchTestFile.Save2File] Error <number>: <description>" on failure.
  bool Save2File(const std::string& strFileName, std::string& strErrorMsg) const;
  // Empties the list, then reads the file. Values the file lacks keep what the object held.
  // False with "[CBatchTestFile.LoadFromFile] Error <number>: <description>"; a file that
  // cannot be read or parsed gives number 0 and a description that names the file and the
  // reason: "<file> is not a regular file", "<file> is larger than 1 MiB", "<file> declares a
  // DTD", or the parser's own message. A FIFO or device is never opened for reading.
  bool LoadFromFile(const std::string& strFileName, std::string& strErrorMsg);

  // The file's text as Save2File writes it.
  std::string toText() const;

 private:
  std::vector<std::pair<std::string, std::string>> tests_;   // (name, ID)
  std::string version_;
  std::string logFile_;
  int32_t passes_ = 0;
  bool overwriteLog_ = false;
  bool createLog_ = false;
};

// A batch file the program ships (quick.bt, full.bt) before its window opens: nullopt for a
// regular file (the window loads it and names what is wrong with it); `missingText` when
// nothing is there (a dangling link included); otherwise the load error, which names the
// reason (a FIFO or a link to a device there "is not a regular file", it is not missing).
std::optional<std::string> shippedBatchFileProblem(const std::string& path, const std::string& missingText);

}  // namespace hvx::desk
