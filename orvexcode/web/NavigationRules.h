#pragma once

// The rules by which the web view completes the addresses it is asked to load, decides where a
// navigation goes, and tells a failed content page from any other failure.
// Threading: any thread that may read the settings (the main thread).

#include <string>
#include <vector>

namespace web {

enum class TNavigation {
  Proceed,   // the view loads the address
  External,  // the system browser (or mail program) opens it
  Download,  // the downloader program fetches it
  Refuse,    // nothing opens it: a scheme that would hand the address to some other program
};

// A name becomes a page of the common folder, "./name" a page of the lesson folder; ".html" is
// added when missing; an address with a scheme stays as it is.
std::string CompleteAddress(const std::string& AAddress);

// The address's scheme and host, lower-cased; empty when it has none.
struct TAddressParts {
  std::string Scheme;
  std::string Host;
};
TAddressParts PartsOf(const std::string& AAddress);

// Whether AHost is ADomain or lies under it ("a.b.c" under "b.c", never "b.c.evil" or "xb.c").
bool HostIsInDomain(const std::string& AHost, const std::string& ADomain);

// Web addresses of the external domains leave for the system browser and mail addresses for the
// mail program; schemes the view cannot show itself are refused rather than handed to whatever
// program claims them. Then download extensions: any extension that is a piece of ".exe .zip .7z"
// goes to the downloader.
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

// The items of a comma-separated setting, trimmed, empty ones left out.
std::vector<std::string> CommaSeparated(const std::string& AText);

}  // namespace web
