/*
 * Holds what publishing needs: a name, a title, a component description and the audio unit it
 * sends from. The private token restricts construction to create(), so every port is held by a
 * shared_ptr.
 */
#include "SenderPort.h"

namespace interapp {

std::shared_ptr<SenderPort> SenderPort::create(std::string name, std::string title,
                                               AudioComponentDescription description,
                                               std::shared_ptr<audio::AudioUnit> audioUnit) {
  return std::make_shared<SenderPort>(Token{}, std::move(name), std::move(title), description, std::move(audioUnit));
}

SenderPort::SenderPort(Token, std::string name, std::string title, AudioComponentDescription description,
                       std::shared_ptr<audio::AudioUnit> audioUnit)
    : name_(std::move(name)), title_(std::move(title)), description_(description), audioUnit_(std::move(audioUnit)) {}

}  // namespace interapp
