#pragma once

// The browser profile every web view of the program uses: user agent "OrvexCodeApp", cache and
// storage in the user's own cache folder, cookies kept between runs (session cookies included),
// nothing cleared at start. Pages from the program folder may read local files and remote
// addresses; remote pages keep the browser's same-origin rules, so none of them reads the
// student's files.
// Threading: the user-interface thread only; created on first use, after the application object.

#include <QWebEngineProfile>

namespace shell {

QWebEngineProfile& BrowserProfile();

}  // namespace shell
