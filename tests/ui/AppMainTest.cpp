// The application main as a process: launch order, termination exactly once on SIGTERM, SIGINT, SIGHUP
// and window close with status 0, background and foreground on hide and show, and start-up
// faults that stop it with status 1 and a message naming them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "StoryboardFixture.h"
#include "UiTestSupport.h"

// The test's own environment, copied into each probe's with two variables replaced.
extern char** environ;

using namespace uitest;

namespace {

/// The probe program running with its own bundle; its stdout and stderr are read as lines.
class ProbeProcess {
 public:
  // Spawns UI_APP_PROBE with stdout and stderr sent to pipes and the bundle in VANTREL_BUNDLE;
  // `then` becomes PROBE_THEN, and a non-empty `delegate` becomes argv[1]. Pipe and spawn failures
  // are only EXPECTed, so construction goes on and the test's later checks fail instead.
  ProbeProcess(const std::filesystem::path& bundle, const std::string& then, const std::string& delegate = "") {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child needs only the write ends of the pipes.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // Inherited VANTREL_BUNDLE and PROBE_THEN are dropped, so the probe sees only the values set
      // below, and no PROBE_THEN at all when `then` is empty.
      if (entry.rfind("VANTREL_BUNDLE=", 0) != 0 && entry.rfind("PROBE_THEN=", 0) != 0) env.push_back(entry);
    }
    env.push_back("VANTREL_BUNDLE=" + bundle.string());
    if (!then.empty()) env.push_back("PROBE_THEN=" + then);
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay unchanged until posix_spawn has run.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = UI_APP_PROBE;
    // program and delegateName are mutable copies because argv needs non-const char pointers.
    std::vector<char*> argv = {program.data()};
    std::string delegateName = delegate;
    if (!delegate.empty()) argv.push_back(delegateName.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write ends lets drain see end of file once the probe exits; with them
    // open, its read would block.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ProbeProcess() {
    // Only a probe that wait() has not reaped is killed, so a reaped pid is never signalled.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  /// Reads stdout until a line starts with the prefix; false after the time limit or at the end.
  bool waitForLine(const std::string& prefix, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // Lines already captured are checked before reading more, so a line read by an earlier call
      // matches at once. A trailing piece without a newline also counts, since getline returns it.
      for (const auto& line : lines()) {
        if (line.rfind(prefix, 0) == 0) return true;
      }
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        // Zero means the probe closed stdout (end of file), so the line can no longer come.
        if (n <= 0) return false;
        out_text_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return false;
  }
  /// Waits for the process to end; its exit status, or -1 when it was killed by a signal.
  int wait() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls with WNOHANG every 20 ms rather than blocking, so a hung probe fails the test after 20
    // s instead of hanging it.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      // On time-out the probe stays unreaped, with exited_ false, so the destructor kills it.
      if (std::chrono::steady_clock::now() > deadline) return -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    exited_ = true;
    status_ = status;
    // The probe has ended, so these reads stop at end of file and keep the rest of its output for
    // lines() and errors().
    drain(out_, &out_text_);
    drain(err_, &err_text_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// How the process ended and everything it printed, for failure messages.
  std::string report() const {
    // status_ is read only after wait() has reaped the probe; before that, the text says it is
    // still running.
    std::string text = !exited_ ? "still running" : WIFSIGNALED(status_) ? "ended by signal " + std::to_string(WTERMSIG(status_))
                                                                        : "exited " + std::to_string(WEXITSTATUS(status_));
    return text + "\nstdout:\n" + out_text_ + "stderr:\n" + err_text_;
  }
  void signal(int number) { kill(pid_, number); }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(out_text_);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  // Counts whole lines equal to `line`, not prefixes.
  int count(const std::string& line) const {
    const auto all = lines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
  }
  const std::string& errors() const { return err_text_; }

 private:
  static void drain(int fd, std::string* text) {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text->append(buffer, static_cast<std::size_t>(n));
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string out_text_, err_text_;
};

class AppMain : public testing::Test {
 protected:
  // Each test gets a fresh bundle holding the probe storyboard.
  void SetUp() override {
    UITEST_REQUIRE_DISPLAY();
    writeStoryboard(probeStoryboard());
  }
  void writeStoryboard(const std::string& text) { std::ofstream(bundle_.path() / "Main.storyboard") << text; }

  TemporaryBundle bundle_;
};

}  // namespace

TEST_F(AppMain, LaunchesInOrderAndTerminatesOnceOnEachQuit) {
  for (const auto& [how, then, signal] : std::vector<std::tuple<std::string, std::string, int>>{
           {"SIGTERM", "", SIGTERM}, {"SIGINT", "", SIGINT}, {"SIGHUP", "", SIGHUP}, {"window closed", "close", 0}}) {
    ProbeProcess probe(bundle_.path(), then);
    // "running" comes from an idle callback once the main loop runs, so the signal reaches a fully
    // launched program.
    ASSERT_TRUE(probe.waitForLine("running")) << how << ": " << probe.errors();
    // A zero signal marks the window-close case, where the probe closes its own window through
    // PROBE_THEN.
    if (signal) probe.signal(signal);
    EXPECT_EQ(probe.wait(), 0) << how << ": " << probe.report();
    const auto lines = probe.lines();
    ASSERT_GE(lines.size(), 3u) << how;
    EXPECT_EQ(lines[0], "setWindow") << how;
    // rootLoaded=0 checks that launching alone has not loaded the root view.
    EXPECT_EQ(lines[1], "didFinishLaunching options=none rootLoaded=0") << how << ": the view loads when shown";
    EXPECT_EQ(probe.count("running visible=1 outlets=1 barHidden=0"), 1) << how;
    EXPECT_EQ(probe.count("willTerminate"), 1) << how;
    // The probe's main prints "exit <status>" after UIApplicationMain returns, so this line comes
    // last.
    EXPECT_EQ(lines.back(), "exit 0") << how;
  }
}

TEST_F(AppMain, HidingAndShowingTheWindowGoesToTheBackgroundAndBack) {
  ProbeProcess probe(bundle_.path(), "hide");
  // The probe says "shown again" from the main loop a little after the show: a hidden window must
  // not end the program, which runs on until it is told to quit.
  ASSERT_TRUE(probe.waitForLine("shown again")) << probe.report();
  EXPECT_EQ(probe.count("willTerminate"), 0) << "the program ended on its own after the hide\n" << probe.report();
  probe.signal(SIGTERM);
  EXPECT_EQ(probe.wait(), 0) << probe.report();
  const auto lines = probe.lines();
  // Both are iterators into one vector, so EXPECT_LT checks that the background line comes before
  // the foreground one.
  const auto background = std::find(lines.begin(), lines.end(), "didEnterBackground");
  const auto foreground = std::find(lines.begin(), lines.end(), "willEnterForeground");
  ASSERT_NE(background, lines.end());
  EXPECT_LT(background, foreground);
  EXPECT_EQ(probe.count("didEnterBackground"), 1) << probe.report();
  EXPECT_EQ(probe.count("shown again visible=1"), 1);
  EXPECT_EQ(probe.count("willTerminate"), 1);
}

TEST_F(AppMain, StartUpFaultsStopWithStatusOneAndNameTheFault) {
  struct Fault {
    const char* what;
    std::string storyboard;
    std::string delegate;
    const char* named;
  };
  const std::vector<Fault> faults = {
      {"missing outlet", probeStoryboard("<outlet property=\"slider\" destination=\"slider\"/>", ""), "", "slider"},
      {"unknown action", probeStoryboard("selector=\"sliderMoved:\"", "selector=\"sliderMove:\""), "", "sliderMove:"},
      {"unknown scene class", probeStoryboard("class=\"DetailController\"", "class=\"Nothing\""), "", "Nothing"},
      {"unknown delegate class", probeStoryboard(), "NoDelegate", "NoDelegate"},
      {"no storyboard", "", "", "Main.storyboard"}};
  for (const auto& fault : faults) {
    // Removing the storyboard first means no fault inherits the previous one; the "no storyboard"
    // case then leaves the bundle without it.
    std::filesystem::remove(bundle_.path() / "Main.storyboard");
    if (!fault.storyboard.empty()) writeStoryboard(fault.storyboard);
    // Only the "unknown delegate class" case passes a delegate name, which reaches the probe as
    // argv[1].
    ProbeProcess probe(bundle_.path(), "", fault.delegate);
    EXPECT_EQ(probe.wait(), 1) << fault.what;
    // `named` must appear in stderr, so each message has to say which part of start-up failed.
    EXPECT_NE(probe.errors().find(fault.named), std::string::npos) << fault.what << ": " << probe.errors();
    EXPECT_EQ(probe.count("willTerminate"), 0) << fault.what;
    // No setWindow line shows that start-up stopped before the delegate was given a window.
    EXPECT_EQ(probe.count("setWindow"), 0) << fault.what << ": nothing launches";
  }
}
