#pragma once
// An audio session that refuses the operations a test chooses, as a platform's session may refuse
// any of them, installed as the process's shared session; for tests of what a refusal leaves
// behind. Everything it does not refuse is the real session's.
#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "audio/AVAudioSession.h"

namespace testsupport {

class RefusingSession : public audio::AVAudioSession {
 public:
  enum class Operation { SetCategory, SetPreferredIOBufferDuration, Activate, Deactivate };

  /// A new refusing session (refusing nothing yet), made the shared one in place of any other.
  static std::shared_ptr<RefusingSession> install() {
    auto session = std::make_shared<RefusingSession>();
    audio::AVAudioSession::setSharedInstance(session);
    return session;
  }

  /// Refuses the operation from now on (or stops refusing it), once it has succeeded
  /// `succeedFirst` more times.
  void refuse(Operation operation, bool refusing, unsigned succeedFirst = 0) {
    std::lock_guard lock(mutex_);
    refusing_[index(operation)] = refusing;
    successesLeft_[index(operation)] = succeedFirst;
  }

  /// The session's own, unless refused.
  bool setCategoryModeOptions(audio::AVAudioSessionCategory category, audio::AVAudioSessionMode mode,
                              audio::AVAudioSessionCategoryOptions options, foundation::NSErrorPtr* error) override {
    if (refused(Operation::SetCategory, "set its category", error)) return false;
    return AVAudioSession::setCategoryModeOptions(category, mode, options, error);
  }
  /// The session's own, unless refused.
  bool setPreferredIOBufferDuration(double seconds, foundation::NSErrorPtr* error) override {
    if (refused(Operation::SetPreferredIOBufferDuration, "set its preferred buffer duration", error)) return false;
    return AVAudioSession::setPreferredIOBufferDuration(seconds, error);
  }
  /// The session's own, unless refused.
  bool setActiveWithOptions(bool active, unsigned options, foundation::NSErrorPtr* error) override {
    if (refused(active ? Operation::Activate : Operation::Deactivate, active ? "be activated" : "be deactivated", error))
      return false;
    return AVAudioSession::setActiveWithOptions(active, options, error);
  }

 private:
  static std::size_t index(Operation operation) { return static_cast<std::size_t>(operation); }

  /// True, with the error a platform session gives, when the operation is refused this time.
  bool refused(Operation operation, const char* what, foundation::NSErrorPtr* error) {
    std::lock_guard lock(mutex_);
    if (!refusing_[index(operation)]) return false;
    if (successesLeft_[index(operation)] > 0) {
      --successesLeft_[index(operation)];
      return false;
    }
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    "AVAudioSessionErrorDomain", 560557684,
                                    std::string("the audio session could not ") + what + " (refused by the test)"));
    return true;
  }

  std::mutex mutex_;
  std::array<bool, 4> refusing_{};
  std::array<unsigned, 4> successesLeft_{};
};

}  // namespace testsupport
