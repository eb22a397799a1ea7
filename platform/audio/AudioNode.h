#pragma once
// A node of the audio graph: something the audio thread pulls stereo blocks from.
#include <cstdint>

#include "EngineEvents.h"
#include "foundation/NSObject.h"

namespace audio {

class AudioNode : public foundation::NSObject {
 public:
  AudioNode() = default;
  AudioNode(const AudioNode&) = delete;
  AudioNode& operator=(const AudioNode&) = delete;

  /// Fills out[0] and out[1] with the node's next `frames` frames. Audio thread; never locks,
  /// allocates or does I/O.
  virtual void render(float* const* out, std::uint32_t frames) noexcept = 0;
  /// Readies the node and what feeds it for blocks at the engine's rate, reporting to
  /// `context.events`. Main thread, before the node is first rendered; calling it again is harmless.
  virtual void prepare(const RenderContext& context) { (void)context; }
  /// Takes up what the main thread changed since the last block (a player's play or stop) and
  /// tells whether the node's output was restarted or cut off, so a stage downstream can drop what
  /// it still holds. Whoever pulls a node calls this once per block, before render. Audio thread.
  virtual bool beginBlock() noexcept { return false; }
  /// True while the node can produce nothing but silence (a player that is not playing), as of
  /// the last beginBlock or render. Audio thread.
  virtual bool isSilentNow() const noexcept { return false; }
};

}  // namespace audio
