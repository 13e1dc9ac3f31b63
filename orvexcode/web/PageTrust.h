#pragma once

// Which documents may call App. The bridge reaches the board, the shared slots, the downloader and
// the network, so only our own pages get it: file pages inside the program folder (symbolic links
// resolved, so a link cannot lead out of it) and pages of the content servers the settings name,
// whose origin (scheme, host and port) must match exactly. A frame is trusted only inside a trusted
// page and only with the page's own origin, so a foreign frame embedded in a lesson gets nothing.
// Threading: the user-interface thread (it reads the settings).

#include <QUrl>
#include <string>
#include <vector>

namespace web {

// The origins of every content server of the country table, and of the extra sites the settings
// file lists as [Web] TrustedOrigins (comma-separated addresses; the learning site's login host when
// it is not a content server).
std::vector<QUrl> TrustedServerOrigins();

// Whether a top-level document at APageURL is one of ours.
bool IsTrustedPage(const QUrl& APageURL);

// Whether a frame whose security origin is ACallerOrigin, in a page showing APageURL, may call App.
bool IsTrustedCaller(const QUrl& APageURL, const QUrl& ACallerOrigin);

}  // namespace web
