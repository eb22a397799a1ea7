#include "AudioFile.h"

#include "SoundFileReader.h"

namespace audio {

std::shared_ptr<AudioFile> AudioFile::forReading(std::shared_ptr<foundation::NSURL> url,
                                                 foundation::NSErrorPtr* error) {
  if (!url || !url->isFileURL()) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    kAudioErrorDomain, 6,
                                    "Cannot read audio file: " +
                                        (url ? "\"" + url->absoluteString() + "\" is not a file URL"
                                             : std::string("no URL given"))));
    return nullptr;
  }
  DecodedAudio format;
  if (!probeSoundFile(url->path(), &format, error)) return nullptr;
  return std::make_shared<AudioFile>(std::move(url), format.frames, format.sampleRate, format.channels);
}

}  // namespace audio
