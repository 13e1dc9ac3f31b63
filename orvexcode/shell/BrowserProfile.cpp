/*
 * Builds the one shared web-engine profile on the first call and returns that same object on every
 * later call.
 */
#include "BrowserProfile.h"

#include <QCoreApplication>
#include <QWebEngineSettings>

#include "foundation/Folders.h"
#include "orvexcode/core/Globals.h"

namespace shell {

QWebEngineProfile& BrowserProfile() {
  // The lambda is the initializer of a function-local static, so C++ runs it once, on the first
  // call, and later calls reuse the pointer.
  static QWebEngineProfile* profile = [] {
    const std::string folder = core::BrowserDataFolder();
    foundation::ForceDirectories(folder);
    // A named profile: it keeps its storage on disk, where the unnamed one forgets everything.
    auto* created = new QWebEngineProfile("OrvexIT", QCoreApplication::instance());
    created->setHttpUserAgent("OrvexCodeApp");
    created->setCachePath(QString::fromStdString(folder + "cache"));
    created->setPersistentStoragePath(QString::fromStdString(folder + "storage"));
    created->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    created->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    QWebEngineSettings* settings = created->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
    return created;
  }();
  return *profile;
}

}  // namespace shell
