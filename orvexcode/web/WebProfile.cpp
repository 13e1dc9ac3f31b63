#include "WebProfile.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cstdlib>

#include "PageBridge.h"
#include "foundation/Folders.h"
#include "orvexcode/core/Globals.h"

namespace web {

void PrepareWebEngineEnvironment() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // The engine shares its drawing context with the widgets; this must precede the application.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void ApplyWebSettings(QWebEngineSettings* ASettings) {
  // These two apply to pages loaded from file addresses only; remote pages stay same-origin.
  ASettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  ASettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  ASettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  ASettings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
  ASettings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
  // Addresses of schemes the engine does not know would go to whatever desktop program claims
  // them; the navigation rules send the few that may leave (web and mail addresses) themselves.
  ASettings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

namespace {

QWebEngineProfile*& Profile() {
  static QWebEngineProfile* profile = nullptr;
  return profile;
}

}  // namespace

QWebEngineProfile* OrvexProfile() {
  if (!Profile()) {
    const QString folder = QString::fromStdString(core::BrowserDataFolder());
    foundation::ForceDirectories(folder.toStdString());
    auto* profile = new QWebEngineProfile(QStringLiteral("OrvexCode"), QCoreApplication::instance());
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder);
    profile->setHttpUserAgent(QStringLiteral("OrvexCodeApp"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    ApplyWebSettings(profile->settings());
    profile->scripts()->insert(TPageBridge::Script());
    Profile() = profile;
  }
  return Profile();
}

void ReleaseOrvexProfile() {
  delete Profile();
  Profile() = nullptr;
}

}  // namespace web
