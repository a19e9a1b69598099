// The leak suppressions of a test program let Qt's own blocks through, never one of ours: a
// program built with them that drops 200 bytes in a callback Qt runs fails with the leak
// checker's report of that block.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PlantedLeak, ALeakOfOursInACallbackRunByQtIsReported) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "built without the address sanitizer and its leak checker";
#endif
  if (QProcessEnvironment::systemEnvironment().value("ASAN_OPTIONS").contains("detect_leaks=0"))
    GTEST_SKIP() << "the leak checker is turned off in ASAN_OPTIONS";
  std::vector<const char*> callbacks{"timer"};
#ifdef HVX_PLANTED_LEAK_MEDIA
  callbacks.push_back("player");
#endif
  for (const char* callback : callbacks) {
    SCOPED_TRACE(callback);
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(HVX_PLANTED_LEAK_PROGRAM), {QString::fromLatin1(callback)});
    ASSERT_TRUE(program.waitForFinished(120000));
    const std::string out = program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_NE(program.exitCode(), 0) << out;
    // Named as our block: its size, and the routine that dropped it on its stack.
    EXPECT_NE(out.find("Direct leak of 200 byte(s) in 1 object(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("dropABlock"), std::string::npos) << out;
  }
}

}  // namespace
