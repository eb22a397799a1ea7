/*
 * Keeps one JACK client session through which sender ports are published and their connections are
 * followed, and shows the first published port on an edge panel. JACK's notification and shutdown
 * callbacks run on libjack threads and only post work to the main loop through weak pointers;
 * connectionsChanged, clientLost and outputChanged then run there. clientLost closes the client on
 * server loss, and outputChanged reopens it and republishes every stored port once the engine's
 * output is back on JACK. Panel moves are queued and applied later by attachPanel, which remembers
 * the window and edge so detachPanel can take off only its own panel.
 */
#include "InterAppAudioController.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <iostream>

#include "ConnectionPanel.h"
#include "PortPublisher.h"
#include "audio/AVAudioSession.h"
#include "audio/JackBackend.h"
#include "audio/JackCallbackGuard.h"
#include "foundation/MainQueue.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace interapp {

namespace {

// Counts create() calls, including those whose client failed to open, since it is raised before
// the open is tried.
std::atomic<int> attempts{0};

/// "<CFBundleName>-interapp", so a patchbay tells the session from the engine's own client.
std::string sessionClientName() {
  // The fallback used when the info dictionary is missing or has no non-empty CFBundleName string.
  std::string name = "Vantrel";
  if (const auto info = foundation::NSBundle::mainBundle()->infoDictionary()) {
    if (const auto* value = info->objectForKey("CFBundleName"); value && value->asString() && !value->asString()->empty())
      name = *value->asString();
  }
  return name + "-interapp";
}

}  // namespace

std::shared_ptr<InterAppAudioController> InterAppAudioController::create() {
  // Raised before the open is tried, so a failed open is counted too.
  ++attempts;
  jack_client_t* client = audio::JackBackend::openClient(sessionClientName(), nullptr);
  // No server answering means no controller at all; nothing is retried here.
  if (!client) return nullptr;
  auto controller = std::make_shared<InterAppAudioController>(Token{}, client);
  // The observer holds only a weak pointer, so the audio session never keeps the controller alive;
  // the cast back works because the locked object is this controller.
  std::weak_ptr<foundation::NSObject> weak = controller;
  controller->outputObserver_ = audio::AVAudioSession::addOutputChangeObserver([weak] {
    if (const auto alive = weak.lock()) static_cast<InterAppAudioController*>(alive.get())->outputChanged();
  });
  return controller;
}

int InterAppAudioController::creationAttempts() { return attempts; }

InterAppAudioController::InterAppAudioController(Token, jack_client_t* client) { attachClient(client); }

InterAppAudioController::~InterAppAudioController() {
  // The observer is removed first so an output change cannot start outputChanged while the client
  // is being closed.
  audio::AVAudioSession::removeOutputChangeObserver(outputObserver_);
  // Closing waits for JACK's notification thread, so no callback can reach this object after it.
  if (client_) {
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  // Runs after the client is closed; panel_ is still alive here because members are destroyed only
  // after the destructor body.
  detachPanel();
}

void InterAppAudioController::attachClient(jack_client_t* client) {
  client_ = client;
  clientName_ = jack_get_client_name(client);
  // Both callbacks are set before jack_activate, since JACK takes callbacks only on an inactive
  // client.
  jack_set_port_connect_callback(client, &InterAppAudioController::portConnected, this);
  jack_on_shutdown(client, &InterAppAudioController::serverGone, this);
  // A failed activation is only reported: the client stays open and kept, so publishing still goes
  // through it, but connection callbacks do not arrive.
  if (jack_activate(client) != 0) {
    std::cerr << "InterAppAudioController: the JACK client could not be activated; connections are not followed"
              << std::endl;
  }
}

void InterAppAudioController::serverGone(void* context) {
  // The object outlives its client (the destructor closes it), so the pointer is good here.
  auto* self = static_cast<InterAppAudioController*>(context);
  // The same hand-over as in portConnected: only a weak pointer crosses to the main loop, so a
  // controller destroyed before the task runs is simply skipped.
  audio::withJackCancellationHeld([self] {
    std::weak_ptr<foundation::NSObject> weak = self->weak_from_this();
    foundation::dispatchMain([weak] {
      if (const auto alive = weak.lock()) static_cast<InterAppAudioController*>(alive.get())->clientLost();
    });
  });
}

void InterAppAudioController::clientLost() {
  // A second loss notice, or one arriving after the client was already dropped, does nothing.
  if (!client_) return;
  jack_client_close(client_);
  client_ = nullptr;
  // With client_ now null, connectionsOf returns nothing, so the refreshed panel lists no
  // connections.
  connectionsChanged();
}

void InterAppAudioController::outputChanged() {
  const audio::OutputBackend* device = audio::AVAudioSession::sharedInstance()->outputBackend();
  if (device && device->kind() == audio::OutputBackend::Kind::Jack) {
    // Only a lost client is reopened; an open one is reused and the ports are published on it
    // again.
    if (!client_) {
      jack_client_t* client = audio::JackBackend::openClient(sessionClientName(), nullptr);
      if (client) attachClient(client);
    }
    for (auto& entry : published_) {
      std::string why;
      // The reopen failed: nothing can be republished, but the panel and listeners are still told
      // below.
      if (!client_) break;
      if (auto jackPorts = PortPublisher(client_).publish(*entry.port, &why)) {
        // The stored JACK names are replaced, because the engine's new output ports may have other
        // names; on failure the entry keeps its old names.
        entry.jackPorts = std::move(*jackPorts);
      } else {
        std::cerr << "InterAppAudioController: sender port \"" << entry.port->name()
                  << "\" is not published again: " << why << std::endl;
      }
    }
  }
  // Also reached when the output moved away from JACK, where connectionsOf yields nothing, so the
  // panel shows no connections.
  connectionsChanged();
}

void InterAppAudioController::addSenderPort(std::shared_ptr<SenderPort> port) {
  if (!port) {
    std::cerr << "InterAppAudioController: no sender port was given; nothing is published" << std::endl;
    return;
  }
  // This text is reported only when there is no client; publish() overwrites it with its own
  // reason otherwise.
  std::string why = "no JACK server answers";
  auto jackPorts = client_ ? PortPublisher(client_).publish(*port, &why) : std::nullopt;
  if (!jackPorts) {
    std::cerr << "InterAppAudioController: sender port \"" << port->name() << "\" is not published: " << why
              << std::endl;
    return;
  }
  // A port enters both lists only once published, so senderPorts() and published_ stay in the same
  // order and size.
  senderPorts_.push_back(port);
  published_.push_back({std::move(port), std::move(*jackPorts)});
  connectionsChanged();
}

std::vector<std::string> InterAppAudioController::jackPortsOf(const SenderPort& port) const {
  for (const auto& entry : published_)
    if (entry.port.get() == &port) return entry.jackPorts;
  return {};
}

std::vector<std::string> InterAppAudioController::connectionsOf(const std::string& jackPortName) const {
  std::vector<std::string> names;
  // Away from JACK nothing is connected, even before the server's loss reached this client.
  const audio::OutputBackend* device = audio::AVAudioSession::sharedInstance()->outputBackend();
  if (!client_ || !device || device->kind() != audio::OutputBackend::Kind::Jack) return names;
  jack_port_t* port = jack_port_by_name(client_, jackPortName.c_str());
  if (!port) return names;
  // The returned array is null-terminated and allocated by libjack, hence jack_free; a port with
  // no connections gives null and the list stays empty.
  if (const char** connected = jack_port_get_all_connections(client_, port)) {
    for (const char** name = connected; *name; ++name) names.emplace_back(*name);
    jack_free(connected);
  }
  return names;
}

void InterAppAudioController::onConnectionsChanged(std::function<void()> listener) {
  // An empty function is dropped so connectionsChanged never calls an empty target.
  if (listener) listeners_.push_back(std::move(listener));
}

void InterAppAudioController::portConnected(jack_port_id_t, jack_port_id_t, int, void* context) {
  // JACK's notification thread: hand the change to the main loop, which owns everything here.
  auto* self = static_cast<InterAppAudioController*>(context);
  // The hand-over takes the main queue's lock: it must not be cancelled half-way (see the guard).
  audio::withJackCancellationHeld([self] {
    // The port ids and the connect flag are ignored: every change leads to a full refresh from the
    // server's current state.
    std::weak_ptr<foundation::NSObject> weak = self->weak_from_this();
    foundation::dispatchMain([weak] {
      if (const auto alive = weak.lock()) static_cast<InterAppAudioController*>(alive.get())->connectionsChanged();
    });
  });
}

void InterAppAudioController::connectionsChanged() {
  refreshPanel();
  // A listener may add another while being called; iterate over a copy.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener();
}

void InterAppAudioController::setConnectionPanelPosition(ConnectionPanelPosition position) {
  // Compared with the last request, not the edge in force, so asking again for a pending or
  // already applied edge queues nothing.
  if (requested_ == position) return;
  requested_ = position;
  std::weak_ptr<foundation::NSObject> weak = weak_from_this();
  foundation::dispatchMain([weak] {
    if (const auto alive = weak.lock()) static_cast<InterAppAudioController*>(alive.get())->applyPanelPosition();
  });
}

void InterAppAudioController::applyPanelPosition() {
  // Only reached after a request, so requested_ is normally set; the check keeps the dereference
  // below guarded.
  if (!requested_) return;
  position_ = *requested_;
  // position_ is taken even when there is no key window, so the next successful attach uses it.
  attachPanel();
}

void InterAppAudioController::attachPanel() {
  const auto window = ui::UIApplication::sharedApplication()->keyWindow();
  // Without a key window the panel is neither created nor placed; a later request is needed to try
  // again.
  if (!window) return;
  const int edge = static_cast<int>(position_);
  // The panel is made once and reused across edge changes.
  if (!panel_) panel_ = std::make_unique<ConnectionPanel>(position_);
  // Takes the panel off the previous window and edge before it is placed again, so it never stays
  // registered on two edges.
  detachPanel();
  panel_->setEdge(position_);
  window->setEdgePanel(panel_.get(), edge);
  panelWindow_ = window;
  // Remembered because detachPanel must clear the same edge slot it was placed in.
  panelEdge_ = edge;
  refreshPanel();
}

void InterAppAudioController::detachPanel() {
  // Only the panel placed here is taken off; another placed since stays.
  if (const auto window = panelWindow_.lock(); window && window->edgePanel() == panel_.get())
    window->setEdgePanel(nullptr, panelEdge_);
  // Forgotten in every case, so a second detach does nothing.
  panelWindow_.reset();
}

void InterAppAudioController::refreshPanel() {
  if (!panel_) return;
  if (published_.empty()) {
    // No published port: the panel shows an empty name and "Nothing connected".
    panel_->update("", {});
    return;
  }
  const auto& shown = published_.front();
  std::vector<std::string> connections;
  // Connections of all the port's channels are merged without repeats, in first-seen order: Left
  // to "rec:in_1" and Right to "rec:in_1" and "rec:in_2" give "rec:in_1", "rec:in_2".
  for (const auto& jackPort : shown.jackPorts)
    for (auto& name : connectionsOf(jackPort))
      if (std::find(connections.begin(), connections.end(), name) == connections.end())
        connections.push_back(std::move(name));
  panel_->update(shown.port->name(), connections);
}

}  // namespace interapp
