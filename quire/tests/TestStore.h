#pragma once

// The S3-compatible store of quire/teststore, run on loopback for one test: its own folder of
// objects, the bucket kBucket, and the key pair kAccessKeyID / kSecretKey. It checks every request's
// signature, so a request signed with another secret is answered 403.
// Threading: one test thread.

#include <string>
#include <sys/types.h>

#include "TempFolder.h"

namespace quire::test {

inline constexpr const char* kBucket = "question-docs";
inline constexpr const char* kRegion = "ap-northeast-2";
inline constexpr const char* kAccessKeyID = "AKIA7QUIRETEST000042";
inline constexpr const char* kSecretKey = "q8Zt2Lw0xVb3Nc5Rm7Ky9Hs1Jd4Fg6Ap2Qe8Tu0W";

class TTestStore {
 public:
  TTestStore();
  ~TTestStore();
  TTestStore(const TTestStore&) = delete;
  TTestStore& operator=(const TTestStore&) = delete;

  // 0 when the store did not start (setup.sh of quire/teststore not run).
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>"
  std::string Endpoint() const;
  // Writes <AConfigHome>/orvexit/store.ini naming this store and its keys, readable by the user
  // alone as the store client demands; true when it was written.
  bool WriteStoreFile(const std::string& AConfigHome) const;

 private:
  foundation::TTempFolder FFolder;
  pid_t FPid = -1;
  int FInput = -1;
  int FOutput = -1;
  int FPort = 0;
};

// Bytes that no text encoding would leave alone: every byte value, then a pseudo-random tail.
std::string BinaryContent(size_t ASize, unsigned ASeed);
std::string ReadFile(const std::string& AFileName);
void WriteFile(const std::string& AFileName, const std::string& AContent);

}  // namespace quire::test
