#include "NavigationRules.h"

#include "foundation/IniFile.h"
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

std::string CompleteAddress(const std::string& AAddress) {
  std::string address = foundation::Trim(AAddress);
  if (Contains(address, "http://") || Contains(address, "https://") || Contains(address, "file://")) return address;
  if (address.rfind("./", 0) != 0) address = core::CommonRoot() + address;
  if (!Contains(address, ".html")) address += ".html";
  if (address.rfind("./", 0) == 0) address = core::LessonRoot() + address.substr(2);
  return address;
}

TNavigation NavigationFor(const std::string& AAddress, const std::vector<std::string>& AExternalDomains) {
  const std::string address = Lower(AAddress);
  for (const auto& domain : AExternalDomains) {
    if (!domain.empty() && Contains(address, Lower(domain))) return TNavigation::External;
  }
  const auto dot = address.rfind('.');
  if (dot != std::string::npos && Contains(".exe .zip .7z", address.substr(dot))) return TNavigation::Download;
  return TNavigation::Proceed;
}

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
  const std::string text =
      foundation::ReadIniStr(core::SettingsFileName(), "Web", "ExternalDomains", "www.orvexit.com,files.orvexit-cloud.net");
  std::vector<std::string> domains;
  std::string domain;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      domain = foundation::Trim(domain);
      if (!domain.empty()) domains.push_back(domain);
      domain.clear();
    } else {
      domain += text[i];
    }
  }
  return domains;
}

}  // namespace web
