/*
 * Rules on address text for the web view: completing short page names, splitting off scheme and
 * host, matching hosts against domains, choosing where a navigation goes, percent-encoding query
 * values and recognising a failed content page. NavigationFor builds on PartsOf and
 * HostIsInDomain, and its domain list comes from ExternalDomains, which reads the settings file
 * and splits the value with CommaSeparated. Besides that read, only the core root folders are
 * consulted; everything else depends on the arguments alone.
 */
#include "NavigationRules.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "foundation/IniFile.h"
#include "foundation/SiteSettings.h"
#include "foundation/TextUtils.h"
#include "orvexcode/core/Globals.h"

namespace web {

namespace {

std::string Lower(std::string AText) {
  for (char& c : AText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return AText;
}

bool Contains(const std::string& AText, const std::string& APiece) { return AText.find(APiece) != std::string::npos; }

std::string Slashes(std::string AText) {
  for (char& c : AText) {
    if (c == '\\') c = '/';
  }
  return AText;
}

}  // namespace

// Example: "intro" has no scheme and no "./", so it becomes CommonRoot() + "intro" and then gains
// ".html". "./unit1" keeps its prefix, becomes "./unit1.html", and the last step swaps "./" for
// LessonRoot(). A scheme found anywhere in the text returns the address untouched.
std::string CompleteAddress(const std::string& AAddress) {
  std::string address = foundation::Trim(AAddress);
  if (Contains(address, "http://") || Contains(address, "https://") || Contains(address, "file://")) return address;
  if (address.rfind("./", 0) != 0) address = core::CommonRoot() + address;
  if (!Contains(address, ".html")) address += ".html";
  if (address.rfind("./", 0) == 0) address = core::LessonRoot() + address.substr(2);
  return address;
}

TAddressParts PartsOf(const std::string& AAddress) {
  TAddressParts parts;
  const std::string address = foundation::Trim(AAddress);
  const auto colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return parts;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    const bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return parts;
  }
  parts.Scheme = Lower(address.substr(0, colon));
  if (address.compare(colon + 1, 2, "//") != 0) return parts;
  // Browsers end the authority at a backslash as well as at "/", "?" and "#".
  const size_t start = colon + 3;
  std::string authority = address.substr(start, address.find_first_of("/\\?#", start) - start);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    // A bracketed IPv6 host keeps its brackets and loses its port; without a closing "]", find
    // gives npos, npos + 1 wraps to 0, and the host comes out empty.
    authority = authority.substr(0, authority.find(']') + 1);
  } else if (const auto port = authority.find(':'); port != std::string::npos) {
    authority.erase(port);
  }
  while (!authority.empty() && authority.back() == '.') authority.pop_back();
  parts.Host = Lower(authority);
  return parts;
}

// AHost is compared as given, so it must already be lower-cased, as PartsOf returns it; only
// ADomain is trimmed and lowered here. Example: host "a.b.c" and domain "b.c": the last three
// characters match and the one before them, at index 1, is ".", so true; for "xb.c" that character
// is "x", so false.
bool HostIsInDomain(const std::string& AHost, const std::string& ADomain) {
  std::string domain = Lower(foundation::Trim(ADomain));
  while (!domain.empty() && domain.back() == '.') domain.pop_back();
  if (domain.empty() || AHost.empty()) return false;
  if (AHost == domain) return true;
  return AHost.size() > domain.size() && AHost.compare(AHost.size() - domain.size(), domain.size(), domain) == 0 &&
         AHost[AHost.size() - domain.size() - 1] == '.';
}

// The order matters. mailto always leaves. http(s) leaves only for a listed domain. Other schemes
// are refused unless they are one of the four the view shows. Only what remains is checked for a
// download extension. An empty scheme, as for a path or a relative address, goes straight to that
// check.
TNavigation NavigationFor(const std::string& AAddress, const std::vector<std::string>& AExternalDomains) {
  const std::string address = Lower(AAddress);
  const TAddressParts parts = PartsOf(AAddress);
  if (parts.Scheme == "mailto") return TNavigation::External;
  if (parts.Scheme == "http" || parts.Scheme == "https") {
    for (const auto& domain : AExternalDomains) {
      if (HostIsInDomain(parts.Host, domain)) return TNavigation::External;
    }
  } else if (!parts.Scheme.empty()) {
    static const char* const kShownHere[] = {"file", "about", "data", "blob"};
    if (std::find(std::begin(kShownHere), std::end(kShownHere), parts.Scheme) == std::end(kShownHere)) {
      return TNavigation::Refuse;
    }
  }
  const auto dot = address.rfind('.');
  if (dot != std::string::npos && Contains(".exe .zip .7z", address.substr(dot))) return TNavigation::Download;
  return TNavigation::Proceed;
}

// Each byte is encoded high nibble first, then low nibble. "a&b" becomes "a%26b", a blank becomes
// "%20", and each of the three UTF-8 bytes of a Korean syllable becomes its own %XX.
std::string QueryValue(const std::string& AValue) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : AValue) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0f];
    }
  }
  return encoded;
}

std::string DownloadAddress(const std::string& AAddress) {
  std::string result;
  for (char c : AAddress) {
    if (c == ' ')
      result += "%20";
    else
      result += c;
  }
  return result;
}

bool IsFailedContentPage(const std::string& AFailedAddress) {
  const std::string failed = Lower(Slashes(AFailedAddress));
  return Contains(failed, Lower(Slashes(core::ContentRoot()))) && !Contains(failed, "404.html");
}

std::vector<std::string> ExternalDomains() {
  return CommaSeparated(
      foundation::ReadSettingStr(core::SettingsFileName(), "Web", "ExternalDomains", "www.orvexit.com,files.orvexit-cloud.net"));
}

// The loop runs one step past the end so that the last item is flushed. " a, ,b," gives {"a",
// "b"}, and an empty text gives no items.
std::vector<std::string> CommaSeparated(const std::string& AText) {
  std::vector<std::string> items;
  std::string item;
  for (size_t i = 0; i <= AText.size(); ++i) {
    if (i == AText.size() || AText[i] == ',') {
      item = foundation::Trim(item);
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += AText[i];
    }
  }
  return items;
}

}  // namespace web
