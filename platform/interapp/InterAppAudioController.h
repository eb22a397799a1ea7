#pragma once
// The inter-app audio controller: a JACK client session through which sender ports are published
// and their connections followed. None exists when no JACK server runs; one is never started.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionPanelPosition.h"
#include "SenderPort.h"
#include "foundation/NSObject.h"

// The JACK client type, declared here so users of the controller need no JACK header.
struct _jack_client;

namespace ui {
class UIWindow;
}

namespace interapp {

class ConnectionPanel;

class InterAppAudioController : public foundation::NSObject {
  struct Token {};

 public:
  /// A controller with its own JACK client, or none when no server answers. Main thread only.
  static std::shared_ptr<InterAppAudioController> create();
  /// How many times create() was called in this process (it only grows).
  static int creationAttempts();

  /// Wraps an open client (use create()).
  InterAppAudioController(Token, _jack_client* client);
  /// Closes the client and takes the panel off its window.
  ~InterAppAudioController() override;
  InterAppAudioController(const InterAppAudioController&) = delete;
  InterAppAudioController& operator=(const InterAppAudioController&) = delete;

  /// Publishes the port: checks its requirements, then writes its component on the engine's
  /// JACK output ports. A port that breaks one is reported on stderr and not published.
  void addSenderPort(std::shared_ptr<SenderPort> port);
  /// The ports published so far, in order.
  const std::vector<std::shared_ptr<SenderPort>>& senderPorts() const { return senderPorts_; }
  /// The JACK port names a published port sends through; empty for a port not published.
  std::vector<std::string> jackPortsOf(const SenderPort& port) const;

  /// Moves the connection panel to an edge, on the next main-loop turn. The same edge again changes nothing.
  void setConnectionPanelPosition(ConnectionPanelPosition position);
  /// The edge in force (Right until a change has taken effect).
  ConnectionPanelPosition connectionPanelPosition() const { return position_; }

  /// Full names of the ports connected to the named JACK port; none while no server answers.
  std::vector<std::string> connectionsOf(const std::string& jackPortName) const;
  /// Calls `listener` on the main loop after each connection change.
  void onConnectionsChanged(std::function<void()> listener);
  /// The controller's JACK client name (the last one, while no server answers).
  std::string clientName() const { return clientName_; }
  /// Whether its JACK client is open (false from the loss of the server until the engine's output
  /// returns to JACK).
  bool isConnectedToServer() const { return client_ != nullptr; }

 private:
  struct Published {
    std::shared_ptr<SenderPort> port;
    std::vector<std::string> jackPorts;
  };
  /// JACK's notification thread: posts the change to the main loop.
  static void portConnected(std::uint32_t a, std::uint32_t b, int connect, void* self);
  /// libjack's thread, once the server went away: posts the loss to the main loop.
  static void serverGone(void* self);
  /// Sets the callbacks on `client`, activates it and keeps it.
  void attachClient(_jack_client* client);
  /// Main loop: the server went away; the client is closed and the panel shows nothing connected.
  void clientLost();
  /// Main loop: the engine's output moved. Back on JACK, the client is opened again and every
  /// port published before is published again on the engine's new ports.
  void outputChanged();
  /// Main loop: refreshes the panel and tells the listeners.
  void connectionsChanged();
  /// Main loop: puts the requested edge in force.
  void applyPanelPosition();
  /// Puts the panel at the edge in force of the key window, when there is one.
  void attachPanel();
  /// Takes the panel off the window it is on.
  void detachPanel();
  /// Shows the first published port and its connections on the panel.
  void refreshPanel();

  _jack_client* client_ = nullptr;
  std::string clientName_;
  std::uint64_t outputObserver_ = 0;
  std::vector<std::shared_ptr<SenderPort>> senderPorts_;
  std::vector<Published> published_;
  std::optional<ConnectionPanelPosition> requested_;
  ConnectionPanelPosition position_ = ConnectionPanelPosition::Right;
  std::vector<std::function<void()>> listeners_;
  std::unique_ptr<ConnectionPanel> panel_;
  std::weak_ptr<ui::UIWindow> panelWindow_;
  int panelEdge_ = 0;
};

}  // namespace interapp
