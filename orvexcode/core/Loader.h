#pragma once

// Text from a file or a web address: the content's own loaders, over the HTTP client. The content
// servers see them as the agent "OrvexCodeApp", and every request bypasses the caches between.
// Threading: any thread; each call makes its own request and blocks until it ends.

#include <stdexcept>
#include <string>

namespace core {

// Never raises: empty on any failure (the body of a failed request included).
std::string DownloadText(const std::string& AURL);
// Raises EDownloadError on a transport failure or an HTTP error status.
std::string DownloadTextUTF8(const std::string& AURL);
// A location holding "http://" or "https://" is downloaded ("\" made "/"); else the file is read
// with LoadFileAsUTF8. LoadText never raises; LoadTextUTF8 raises for a failed download.
std::string LoadText(const std::string& ALocation);
std::string LoadTextUTF8(const std::string& ALocation);

class EDownloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace core
