#pragma once

// The rules by which the web view completes the addresses it is asked to load, decides where a
// navigation goes, and tells a failed content page from any other failure.
// Threading: any thread that may read the settings (the main thread).

#include <string>
#include <vector>

namespace web {

enum class TNavigation {
  Proceed,   // the view loads the address
  External,  // the system browser opens it
  Download,  // the downloader program fetches it
};

// A name becomes a page of the common folder, "./name" a page of the lesson folder; ".html" is
// added when missing; an address with a scheme stays as it is.
std::string CompleteAddress(const std::string& AAddress);

// External domains first, then download extensions: any extension that is a piece of
// ".exe .zip .7z" goes to the downloader.
TNavigation NavigationFor(const std::string& AAddress, const std::vector<std::string>& AExternalDomains);

// A value for an address's query: every byte of its UTF-8 text but letters, digits and "-._~" written
// as "%XX", so that a user name holding "&", "#", "=", blanks or Korean text stays one value.
std::string QueryValue(const std::string& AValue);

// The address given to the downloader: every blank written as "%20".
std::string DownloadAddress(const std::string& AAddress);

// Whether a failed load is a content page to be replaced by the 404 page: it lies under the content
// root and is not the 404 page itself (so that page's own failure does not loop).
bool IsFailedContentPage(const std::string& AFailedAddress);

// The learning site's domain and the cloud file store's domain: [Web] ExternalDomains of the
// settings file, separated by commas.
std::vector<std::string> ExternalDomains();

}  // namespace web
