#pragma once

// The store file: where a deployment keeps the question-document store's coordinates and keys,
// outside the program folder so that an update of the programs never carries keys along.
//
//   [Store]
//   Endpoint=https://store.example.org     (optional; the region's own store when missing)
//   DocStoreBucket=...                     (optional; "zevaroz-ezad-erivod")
//   DocStoreRegion=...                     (optional; "ap-northeast-2")
//   DocStoreAccessKeyID=...
//   DocStoreSecretKey=...
//
// Threading: stateless, any thread.

#include <stdexcept>
#include <string>

namespace quire {

struct TStoreSettings {
  std::string Endpoint;
  std::string Bucket;
  std::string Region;
  std::string AccessKeyID;
  std::string SecretKey;
};

// Thrown when the store file is missing, unsafe or incomplete; the message says which and what to do,
// and never holds a key.
class EStoreFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_CONFIG_HOME/orvexit/store.ini (~/.config when the variable is unset) when that file exists,
// else /etc/orvexit/store.ini.
std::string StoreFileName();

// Reads the settings of StoreFileName().
TStoreSettings LoadStoreSettings();
// Reads the settings of the file. A file that every user of the machine may read is refused: it holds
// the secret key.
TStoreSettings LoadStoreSettings(const std::string& AFileName);

}  // namespace quire
