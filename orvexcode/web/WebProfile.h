#pragma once

// The one browser profile of OrvexCode's views: storage in the user's cache folder kept between
// runs, the program's user agent, the App object in every frame, and the web-security split
// (pages of the program folder may read files and remote addresses; remote pages keep the
// browser's same-origin rules, so that no remote page reads the student's files).
// Threading: the user-interface thread, after the QApplication exists.

class QWebEngineProfile;
class QWebEngineSettings;

namespace web {

// Created on first use as a child of the application, with its storage under
// core::BrowserDataFolder().
QWebEngineProfile* OrvexProfile();
// Ends the profile once every page is gone, before the application, so that the engine writes its
// storage and stops its threads while the process is still whole.
void ReleaseOrvexProfile();

// The settings every OrvexCode view applies to its page as well.
void ApplyWebSettings(QWebEngineSettings* ASettings);

// Called before the QApplication is made: the shared drawing context the engine needs, and no
// sandbox as root, where Chromium's sandbox cannot start.
void PrepareWebEngineEnvironment();

}  // namespace web
