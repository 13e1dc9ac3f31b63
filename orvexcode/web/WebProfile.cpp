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
}

void ApplyWebSettings(QWebEngineSettings* ASettings) {
  // These two apply to pages loaded from file addresses only; remote pages stay same-origin.
  ASettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  ASettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  ASettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  ASettings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
  ASettings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
}

QWebEngineProfile* OrvexProfile() {
  static QWebEngineProfile* profile = [] {
    const QString folder = QString::fromStdString(core::BrowserDataFolder());
    foundation::ForceDirectories(folder.toStdString());
    auto* result = new QWebEngineProfile(QStringLiteral("OrvexCode"), QCoreApplication::instance());
    result->setPersistentStoragePath(folder);
    result->setCachePath(folder);
    result->setHttpUserAgent(QStringLiteral("OrvexCodeApp"));
    result->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    result->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    ApplyWebSettings(result->settings());
    result->scripts()->insert(TPageBridge::Script());
    return result;
  }();
  return profile;
}

}  // namespace web
