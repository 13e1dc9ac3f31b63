/*
 * Wraps TStoreClient behind the C interface. A heap TQuireHandle pairs the caller's context with
 * one client. Each call checks its pointers and forwards to the client through Guarded. Progress
 * and list callbacks are wrapped in lambdas that pass the context first and skip a NULL callback.
 */
#include "Quire.h"

#include <exception>
#include <new>
#include <string>

#include "StoreClient.h"
#include "foundation/Trace.h"

namespace {

// Context is only handed back to the caller's callbacks; the library never reads it.
struct TQuireHandle {
  void* Context;
  quire::TStoreClient Client;
};

TQuireHandle* HandleOf(QuireHandle AHandle) { return static_cast<TQuireHandle*>(AHandle); }

// No exception may cross the C interface: a caller in another language could not catch it.
template <typename TWork>
int32_t Guarded(const char* AOperation, TWork&& AWork) {
  // The client's own result codes pass through unchanged; only an exception becomes
  // QUIRE_ERROR_TRANSPORT with a trace line "operation - message".
  try {
    return AWork();
  } catch (const std::exception& error) {
    foundation::Trace(std::string(AOperation) + " - " + error.what());
  }
  return QUIRE_ERROR_TRANSPORT;
}

}  // namespace

extern "C" {

QuireHandle createQuire(void* context, const char* accessKeyId, const char* secretKey, const char* region) {
  // The region is checked here because the endpoint is built from it before createQuireAt can
  // check it.
  if (!region) return nullptr;
  const std::string endpoint = quire::TStoreClient::RegionEndpoint(region);
  // endpoint only needs to live through this call, since createQuireAt copies it into the client.
  return createQuireAt(context, endpoint.c_str(), accessKeyId, secretKey, region);
}

QuireHandle createQuireAt(void* context, const char* endpoint, const char* accessKeyId, const char* secretKey,
                          const char* region) {
  if (!endpoint || !accessKeyId || !secretKey || !region) {
    foundation::Trace("createQuire - a store setting is missing");
    return nullptr;
  }
  // With nothrow, running out of memory gives NULL rather than an exception crossing the C
  // boundary.
  return new (std::nothrow) TQuireHandle{context, quire::TStoreClient(endpoint, accessKeyId, secretKey, region)};
}

// Deleting NULL does nothing, so releasing the result of a failed create is harmless.
void releaseQuire(QuireHandle handle) { delete HandleOf(handle); }

int32_t uploadQuire(QuireHandle handle, const char* bucket, const char* objectName, const char* fileName,
                    QuireProgressCallback progress) {
  if (!handle || !bucket || !objectName || !fileName) return QUIRE_ERROR_ARGUMENT;
  TQuireHandle* quire = HandleOf(handle);
  return Guarded("uploadQuire", [&] {
    return quire->Client.Upload(bucket, objectName, fileName, [&](int32_t ACurrent, int32_t ATotal) {
      // The context is read from the handle on each report, so every callback gets the value given
      // at creation.
      if (progress) progress(quire->Context, ACurrent, ATotal);
    });
  });
}

int32_t downloadQuire(QuireHandle handle, const char* bucket, const char* objectName, const char* fileName,
                      QuireProgressCallback progress) {
  if (!handle || !bucket || !objectName || !fileName) return QUIRE_ERROR_ARGUMENT;
  TQuireHandle* quire = HandleOf(handle);
  return Guarded("downloadQuire", [&] {
    return quire->Client.Download(bucket, objectName, fileName, [&](int32_t ACurrent, int32_t ATotal) {
      if (progress) progress(quire->Context, ACurrent, ATotal);
    });
  });
}

int32_t deleteQuire(QuireHandle handle, const char* bucket, const char* objectName) {
  if (!handle || !bucket || !objectName) return QUIRE_ERROR_ARGUMENT;
  return Guarded("deleteQuire", [&] { return HandleOf(handle)->Client.Delete(bucket, objectName); });
}

void listQuire(QuireHandle handle, const char* bucket, const char* prefix, QuireListCallback callback) {
  // There is no result to return: a NULL handle or bucket lists nothing, and a NULL prefix becomes
  // "", which lists every object.
  if (!handle || !bucket) return;
  TQuireHandle* quire = HandleOf(handle);
  // The result is dropped; failures are visible only in the trace.
  Guarded("listQuire", [&] {
    return quire->Client.List(bucket, prefix ? prefix : "", [&](const std::string& AName, int32_t ASize) {
      if (callback) callback(quire->Context, AName.c_str(), ASize);
    });
  });
}

}  // extern "C"
