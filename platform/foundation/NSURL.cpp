#include "NSURL.h"

#include <glib.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace foundation {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Characters a well-formed URI may hold as they are (RFC 3986: unreserved, reserved and '%').
// GLib accepts spaces and other raw characters; a URL made from such text is refused instead.
bool hasOnlyUriCharacters(const std::string& s) {
  static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=%";
  for (const unsigned char c : s) {
    if (g_ascii_isalnum(c)) continue;
    if (c < 0x80 && allowed.find(static_cast<char>(c)) != std::string::npos) continue;
    return false;
  }
  return true;
}

// Components decoded (percent escapes resolved); null when the text is not an absolute URI.
UriPtr parse(const std::string& s) { return UriPtr(g_uri_parse(s.c_str(), G_URI_FLAGS_NONE, nullptr)); }

std::string orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

std::shared_ptr<NSURL> NSURL::initWithString(const std::string& string) {
  if (string.empty() || !hasOnlyUriCharacters(string)) return nullptr;
  if (!parse(string)) return nullptr;
  return std::make_shared<NSURL>(string);
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) absolute = path;
  std::string text = absolute.lexically_normal().string();
  // A directory's URL ends in a slash, so relative resolution against it stays inside it.
  if (text.size() > 1 && text.back() != '/' && std::filesystem::is_directory(absolute, ec)) text += '/';
  gchar* uri = g_filename_to_uri(text.c_str(), nullptr, nullptr);
  if (!uri) return std::make_shared<NSURL>("file://" + text);
  std::string result = uri;
  g_free(uri);
  return std::make_shared<NSURL>(result);
}

std::string NSURL::scheme() const {
  const auto uri = parse(absolute_);
  return uri ? orEmpty(g_uri_get_scheme(uri.get())) : "";
}

std::string NSURL::host() const {
  const auto uri = parse(absolute_);
  return uri ? orEmpty(g_uri_get_host(uri.get())) : "";
}

std::string NSURL::path() const {
  const auto uri = parse(absolute_);
  if (!uri) return "";
  std::string p = orEmpty(g_uri_get_path(uri.get()));
  // A file URL names a filesystem path: drop the slash that marks a directory.
  if (isFileURL() && p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool NSURL::isFileURL() const { return g_ascii_strcasecmp(scheme().c_str(), "file") == 0; }

std::shared_ptr<NSURLRequest> NSURLRequest::initWithURL(std::shared_ptr<NSURL> url) {
  return std::make_shared<NSURLRequest>(std::move(url));
}

}  // namespace foundation
