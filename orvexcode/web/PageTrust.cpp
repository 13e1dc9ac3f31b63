#include "PageTrust.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "NavigationRules.h"
#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/SiteSettings.h"
#include "orvexcode/core/Globals.h"

namespace web {

namespace {

// Scheme, lower-cased host and port with the scheme's default filled in.
struct TOrigin {
  QString Scheme;
  QString Host;
  int Port = -1;
  bool operator==(const TOrigin&) const = default;
};

TOrigin OriginOf(const QUrl& AURL) {
  const QString scheme = AURL.scheme().toLower();
  const int defaultPort = scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
  return {scheme, AURL.host().toLower(), AURL.port(defaultPort)};
}

bool IsWebScheme(const QString& AScheme) { return AScheme == "http" || AScheme == "https"; }

std::filesystem::path Resolved(const std::string& APath) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(APath, error);
  // A path that cannot be resolved comes back empty, which IsInsideProgramFolder treats as
  // outside.
  return error ? std::filesystem::path() : path;
}

bool IsInsideProgramFolder(const QUrl& AFileURL) {
  const std::filesystem::path root = Resolved(foundation::AppFolder());
  const std::filesystem::path file = Resolved(AFileURL.toLocalFile().toStdString());
  if (root.empty() || file.empty()) return false;
  // Example: a root "/opt/app/" has the elements "/", "opt", "app", "", and the file
  // "/opt/app/x.html" ends in "x.html". mismatch stops at "" against "x.html"; that trailing empty
  // element is allowed, and a file element remains, so the result is true. "/opt/apple/x" stops at
  // "app" against "apple", so false.
  auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  // The root's own trailing empty element (from its final "/") does not count.
  if (rootEnd != root.end() && !(std::next(rootEnd) == root.end() && rootEnd->empty())) return false;
  // The folder itself, with no element left over, does not count as inside it.
  return fileAt != file.end();
}

bool IsTrustedServer(const QUrl& AURL) {
  const TOrigin origin = OriginOf(AURL);
  if (!IsWebScheme(origin.Scheme) || origin.Host.isEmpty()) return false;
  for (const QUrl& server : TrustedServerOrigins()) {
    if (OriginOf(server) == origin) return true;
  }
  return false;
}

}  // namespace

std::vector<QUrl> TrustedServerOrigins() {
  std::vector<QUrl> origins;
  // Each country server's base address contributes its origin; the country key is not used.
  for (const auto& [country, base] : core::CountryServers()) origins.emplace_back(QString::fromStdString(base));
  const std::string extra = foundation::ReadSettingStr(core::SettingsFileName(), "Web", "TrustedOrigins", "");
  for (const auto& address : CommaSeparated(extra)) origins.emplace_back(QString::fromStdString(address));
  return origins;
}

bool IsTrustedPage(const QUrl& APageURL) {
  if (APageURL.isLocalFile()) return IsInsideProgramFolder(APageURL);
  return IsTrustedServer(APageURL);
}

bool IsTrustedCaller(const QUrl& APageURL, const QUrl& ACallerOrigin) {
  if (!IsTrustedPage(APageURL)) return false;
  // A file page's frames all have the origin "file://", which names no folder; the page decides.
  if (APageURL.isLocalFile()) return ACallerOrigin.scheme().toLower() == "file";
  // A remote page's frames must share its exact origin, so an embedded frame from another host or
  // port is refused.
  return OriginOf(ACallerOrigin) == OriginOf(APageURL);
}

}  // namespace web
