#pragma once

// One download of an http or https address into a folder. The data goes into a hidden temporary
// file in that folder, which becomes the real file only when everything has arrived; a failed or
// cancelled download leaves nothing behind.
// Threading: Run() on one worker thread; Cancel() from any thread; OnProgress is called on the
// thread that runs Run(); the results are read after Run() has returned.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace downloader {

struct TDownloadProgress {
  int64_t Received = 0;
  int64_t Total = -1;         // -1 while the size is unknown
  double BytesPerSecond = 0;  // over the last two seconds
};

class TDownload {
 public:
  // AFolder ends with "/".
  TDownload(std::string AURL, std::string AFolder);

  // Why an address is refused before any download (only http and https are), or empty text.
  static std::string Refusal(const std::string& AURL);

  // Downloads and saves; true when the file is saved under SavedPath().
  bool Run();
  void Cancel() { FCancelled = true; }

  // At most ten times a second, and once more at the end of a successful download.
  std::function<void(const TDownloadProgress&)> OnProgress;

  const std::string& URL() const { return FURL; }
  // The name the file is meant to have (the saved one may carry a number).
  const std::string& FileName() const { return FFileName; }
  const std::string& SavedPath() const { return FSavedPath; }
  // Why Run() failed, in a sentence for the user.
  const std::string& Error() const { return FError; }
  bool Cancelled() const { return FCancelled; }

 private:
  bool Transfer(int AFile);

  std::string FURL;
  std::string FFolder;
  std::string FFileName;
  std::string FSavedPath;
  std::string FError;
  std::atomic<bool> FCancelled{false};
};

}  // namespace downloader
