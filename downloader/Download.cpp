/*
 * Runs one download: Run() checks the address, creates a hidden temporary file in the target
 * folder, lets Transfer() drive libcurl into it, then moves it to a free name or deletes it.
 * WriteData and ProgressData share a TTransfer with Transfer(): the open file, a write errno, the
 * cancel flag and the progress callback. FError keeps the message of the first step that fails.
 */
#include "Download.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <unistd.h>

#include "DownloadTarget.h"
#include "foundation/Folders.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

namespace downloader {

namespace {

using TClock = std::chrono::steady_clock;

// What the transfer callbacks share with Run().
struct TTransfer {
  int File = -1;
  // Set by WriteData so that Transfer() can report the system error rather than libcurl's generic
  // write error.
  int WriteErrno = 0;
  std::atomic<bool>* Cancelled = nullptr;
  const std::function<void(const TDownloadProgress&)>* OnProgress = nullptr;
  TClock::time_point LastReport{};
  std::deque<std::pair<TClock::time_point, int64_t>> Samples;  // the last two seconds
  TDownloadProgress Progress;

  // A Total of 0 or less, as libcurl gives while the size is unknown, becomes -1. The speed is
  // measured from the oldest sample kept: 0 bytes at 0 s and 3,000,000 bytes now at 1.5 s give
  // 2,000,000 bytes per second. Spans of 50 ms or less keep the previous speed.
  void Measure(int64_t AReceived, int64_t ATotal) {
    const auto now = TClock::now();
    Progress.Received = AReceived;
    Progress.Total = ATotal > 0 ? ATotal : -1;
    Samples.emplace_back(now, AReceived);
    while (Samples.size() > 2 && now - Samples.front().first > std::chrono::seconds(2)) Samples.pop_front();
    const double seconds = std::chrono::duration<double>(now - Samples.front().first).count();
    if (seconds > 0.05) Progress.BytesPerSecond = (AReceived - Samples.front().second) / seconds;
  }
};

// Loops over partial writes and retries on EINTR. A write of 0 bytes is recorded as EIO, so
// WriteErrno is never 0 after a failure.
size_t WriteData(char* AData, size_t ASize, size_t ACount, void* ATransfer) {
  auto& transfer = *static_cast<TTransfer*>(ATransfer);
  size_t left = ASize * ACount;
  while (left > 0) {
    const ssize_t written = ::write(transfer.File, AData, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      transfer.WriteErrno = written < 0 ? errno : EIO;
      return 0;  // makes libcurl stop with a write error
    }
    AData += written;
    left -= static_cast<size_t>(written);
  }
  return ASize * ACount;
}

// Measure() runs on every call, but OnProgress runs at most every 100 ms. LastReport starts at the
// clock's epoch, so the first call reports at once.
int ProgressData(void* ATransfer, curl_off_t ATotal, curl_off_t AReceived, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<TTransfer*>(ATransfer);
  if (*transfer.Cancelled) return 1;  // aborts the transfer
  transfer.Measure(AReceived, ATotal);
  const auto now = TClock::now();
  if (*transfer.OnProgress && now - transfer.LastReport >= std::chrono::milliseconds(100)) {
    transfer.LastReport = now;
    (*transfer.OnProgress)(transfer.Progress);
  }
  return 0;
}

// A hidden file beside the target, created new, with the usual permissions of a new file.
int CreateTempFile(const std::string& AFolder, std::string& APath) {
  // O_EXCL makes a taken name fail with EEXIST, the only error that leads to another try. Other
  // errors, and 100 collisions, return -1 with errno set for Run().
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    APath = AFolder + ".download-" + std::to_string(random() % 1000000000u) + ".part";
    const int file = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

}  // namespace

TDownload::TDownload(std::string AURL, std::string AFolder)
    : FURL(std::move(AURL)), FFolder(std::move(AFolder)), FFileName(FileNameFromUrl(FURL)) {
  if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
}

std::string TDownload::Refusal(const std::string& AURL) {
  if (foundation::StartsText("http://", AURL) || foundation::StartsText("https://", AURL)) return {};
  return "Only http and https addresses can be downloaded, not \"" + AURL + "\".";
}

// The descriptor is closed before the rename. Every failure after the temporary file exists ends
// in unlink(), so nothing is left behind.
bool TDownload::Run() {
  FError = Refusal(FURL);
  if (!FError.empty()) return false;
  foundation::ForceDirectories(FFolder);
  std::string tempPath;
  const int file = CreateTempFile(FFolder, tempPath);
  if (file < 0) {
    FError = "Cannot write into " + FFolder + ": " + std::strerror(errno);
    foundation::Trace("TDownload.Run - " + FError);
    return false;
  }
  bool saved = Transfer(file);
  // A close() failure counts only after a successful transfer, so it never replaces an earlier
  // error.
  if (::close(file) != 0 && saved) {
    FError = std::string("Cannot write the file: ") + std::strerror(errno);
    saved = false;
  }
  if (saved) {
    try {
      FSavedPath = MoveToFreeName(tempPath, FFolder, FFileName);
    } catch (const std::exception& error) {
      FError = error.what();
      saved = false;
    }
  }
  if (!saved) {
    ::unlink(tempPath.c_str());
    foundation::Trace("TDownload.Run - " + FURL + ": " + FError);
  }
  return saved;
}

bool TDownload::Transfer(int AFile) {
  static std::once_flag once;
  // call_once keeps curl_global_init to one call, however many downloads run.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    FError = "The download cannot start.";
    return false;
  }
  TTransfer transfer;
  transfer.File = AFile;
  transfer.Cancelled = &FCancelled;
  transfer.OnProgress = &OnProgress;
  // Zero-filled, so an empty buffer after a failure falls back to curl_easy_strerror.
  char error[CURL_ERROR_SIZE] = {};
  // Only web addresses, also after redirections: a redirect must not reach a file:// address.
  curl_easy_setopt(curl.get(), CURLOPT_URL, FURL.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
  // Turns an HTTP status of 400 or more into CURLE_HTTP_RETURNED_ERROR instead of saving the error
  // page.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "OrvexCodeApp");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 20L);
  // A connection that delivers nothing for a minute counts as broken.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteData);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &ProgressData);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
  const CURLcode result = curl_easy_perform(curl.get());

  // Checked first, since an abort from ProgressData also surfaces as an error code.
  if (FCancelled) {
    FError = "The download was cancelled.";
    return false;
  }
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    FError = "The server answered " + std::to_string(status) + (status == 404 ? ": the file does not exist." : ".");
    return false;
  }
  if (result == CURLE_WRITE_ERROR && transfer.WriteErrno != 0) {
    FError = std::string("Cannot write the file: ") + std::strerror(transfer.WriteErrno);
    return false;
  }
  if (result != CURLE_OK) {
    FError = std::string("The download failed: ") + (*error ? error : curl_easy_strerror(result));
    return false;
  }
  // Written data must be on the disk before the file takes its real name.
  if (::fdatasync(AFile) != 0 && errno != EINVAL) {
    FError = std::string("Cannot write the file: ") + std::strerror(errno);
    return false;
  }
  // The last report has Total equal to Received, so it reads complete even without a known size.
  // It also bypasses the 100 ms throttle.
  curl_off_t received = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
  transfer.Measure(received, received);
  if (OnProgress) OnProgress(transfer.Progress);
  return true;
}

}  // namespace downloader
