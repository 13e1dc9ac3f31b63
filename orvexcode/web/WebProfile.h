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

// The settings every OrvexCode view applies to its page as well.
void ApplyWebSettings(QWebEngineSettings* ASettings);

// Chromium's sandbox cannot start as root; called before the QApplication is made.
void PrepareWebEngineEnvironment();

}  // namespace web
