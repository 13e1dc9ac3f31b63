/*
 * Finds and reads the store file, the INI file that holds the coordinates and keys of the
 * question-document store. StoreFileName picks the user's file when it exists and the machine's
 * file otherwise. LoadStoreSettings first checks the file's existence, kind and permissions, and
 * only then reads any key. It fills the optional settings with defaults and derives the endpoint
 * from the region when none is set. It throws EStoreFileError naming the first required setting
 * that is still empty.
 */
#include "StoreFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "StoreClient.h"
#include "foundation/IniFile.h"

namespace quire {

namespace {

const char* const kSection = "Store";

}  // namespace

std::string StoreFileName() {
  std::string config;
  // An empty XDG_CONFIG_HOME counts as unset, so HOME/.config is tried instead.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  if (!config.empty()) {
    const std::string user = config + "/orvexit/store.ini";
    struct stat info {};
    if (::stat(user.c_str(), &info) == 0) return user;
  }
  return "/etc/orvexit/store.ini";
}

TStoreSettings LoadStoreSettings() { return LoadStoreSettings(StoreFileName()); }

TStoreSettings LoadStoreSettings(const std::string& AFileName) {
  struct stat info {};
  if (::stat(AFileName.c_str(), &info) != 0) {
    throw EStoreFileError("the store file " + AFileName + " is missing: the question documents have no store");
  }
  if (!S_ISREG(info.st_mode)) throw EStoreFileError("the store file " + AFileName + " is no regular file");
  // This check comes before the access check, so a file any user may read is refused even when
  // this user can read it. Mode 0640 passes; 0604 does not.
  if (info.st_mode & S_IROTH) {
    char mode[8];
    // Only the permission bits are printed, as four octal digits, for example "0644".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    throw EStoreFileError("the store file " + AFileName + " may be read by every user of this machine (mode " + mode +
                          ") and it holds the store's secret key; allow only its owner and group to read it, for "
                          "example with: chmod o-rwx " + AFileName);
  }
  if (::access(AFileName.c_str(), R_OK) != 0) {
    throw EStoreFileError("the store file " + AFileName + " cannot be read by this user: give it to the user, or to a "
                          "group of the users who call for help");
  }
  TStoreSettings settings;
  settings.Bucket = foundation::ReadIniStr(AFileName, kSection, "DocStoreBucket", "zevaroz-ezad-erivod");
  settings.Region = foundation::ReadIniStr(AFileName, kSection, "DocStoreRegion", "ap-northeast-2");
  settings.Endpoint = foundation::ReadIniStr(AFileName, kSection, "Endpoint", "");
  if (settings.Endpoint.empty()) settings.Endpoint = TStoreClient::RegionEndpoint(settings.Region);
  settings.AccessKeyID = foundation::ReadIniStr(AFileName, kSection, "DocStoreAccessKeyID", "");
  settings.SecretKey = foundation::ReadIniStr(AFileName, kSection, "DocStoreSecretKey", "");
  // Endpoint is not checked here: it was filled from the region above. Bucket and Region have
  // defaults, so only an explicitly empty value fails for them.
  for (const auto& [name, value] : {std::pair{"DocStoreAccessKeyID", &settings.AccessKeyID},
                                    std::pair{"DocStoreSecretKey", &settings.SecretKey},
                                    std::pair{"DocStoreBucket", &settings.Bucket},
                                    std::pair{"DocStoreRegion", &settings.Region}}) {
    if (value->empty()) {
      throw EStoreFileError("the store file " + AFileName + " has no " + name + " in its section [" + kSection + "]");
    }
  }
  return settings;
}

}  // namespace quire
