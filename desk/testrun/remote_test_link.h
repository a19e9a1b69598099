#pragma once
// The remote link as the test window uses it. When it is connected, a run happens on the
// tested computer: the window starts it, and pause, resume and abort become run states that
// the tested computer reads (or, for an abort while paused, a request sent at once).
namespace hvx::desk {

class IRemoteTestLink {
 public:
  virtual ~IRemoteTestLink() = default;
  // The link is up (connection status 3).
  virtual bool connected() const = 0;
  // Run state "running", send the execute request; when it was sent, wait up to 10 seconds
  // for "execution started" and then for "execution finished" (the reports arrive meanwhile).
  // Returns at once when the send fails or "started" does not come.
  virtual void runRemoteTests() = 0;
  virtual void pauseTests() = 0;    // run state "paused"; nothing is sent
  virtual void resumeTests() = 0;   // run state "resumed", then the resume request, no wait
  // Run state "aborted"; a paused tested computer does not ask for the run state, so then the
  // abort request is sent at once, without waiting.
  virtual void abortTests(bool paused) = 0;
};

}  // namespace hvx::desk
