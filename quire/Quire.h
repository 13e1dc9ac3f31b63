#pragma once

/* The question-document store's C interface: objects in a bucket of an S3-compatible store, reached
 * over HTTP(S) with path-style addresses (<endpoint>/<bucket>/<object>) and requests signed with AWS
 * Signature Version 4.
 *
 * Texts are zero-terminated UTF-8. Results are 0 on success; any other value is a failure, and the
 * reason goes to the trace (the access key and the secret key never do):
 *   the HTTP status of a store that answered outside 200..299 (403 for a wrong key or a refused
 *   right, 404 for a missing object or bucket, 500 for a store fault, ...);
 *   QUIRE_ERROR_ARGUMENT for a NULL handle or text, QUIRE_ERROR_FILE for a local file that cannot be
 *   read or written, QUIRE_ERROR_TRANSPORT for a store that cannot be reached or breaks off.
 * A failed download leaves no file behind and keeps a file that was already at that path as it was.
 *
 * Callbacks get the context given to createQuire as their first argument and run on the calling
 * thread, during the call. A NULL callback is allowed and means "no progress wanted".
 *
 * Threading: every call blocks its caller until the request is done (at most a few minutes for a
 * silent store). Calls on one handle take turns; different handles are independent.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUIRE_ERROR_ARGUMENT (-1)
#define QUIRE_ERROR_FILE (-2)
#define QUIRE_ERROR_TRANSPORT (-3)

typedef void* QuireHandle;
/* (context, bytes so far, total bytes; 0 while the total is not known yet) */
typedef void (*QuireProgressCallback)(void* context, int32_t current, int32_t total);
/* (context, object name, object size in bytes) */
typedef void (*QuireListCallback)(void* context, const char* name, int32_t size);

/* A handle for the store of the region ("https://s3.<region>.amazonaws.com"). Never NULL unless
 * memory runs out or a text is NULL. */
QuireHandle createQuire(void* context, const char* accessKeyId, const char* secretKey, const char* region);
/* The same for any S3-compatible store at the endpoint ("http://host:port" or "https://host",
 * optionally with a path prefix). */
QuireHandle createQuireAt(void* context, const char* endpoint, const char* accessKeyId, const char* secretKey,
                          const char* region);
void releaseQuire(QuireHandle handle);

/* Stores the local file as the object, replacing an object of that name. */
int32_t uploadQuire(QuireHandle handle, const char* bucket, const char* objectName, const char* fileName,
                    QuireProgressCallback progress);
/* Fetches the object into the local file, replacing it once the whole object has arrived. */
int32_t downloadQuire(QuireHandle handle, const char* bucket, const char* objectName, const char* fileName,
                      QuireProgressCallback progress);
/* Removes the object; removing an object that is not there succeeds, as the store answers. */
int32_t deleteQuire(QuireHandle handle, const char* bucket, const char* objectName);
/* Calls the callback once for every object whose name begins with the prefix, in the store's order.
 * A failure is traced; the objects reported before it stay reported. */
void listQuire(QuireHandle handle, const char* bucket, const char* prefix, QuireListCallback callback);

#ifdef __cplusplus
}
#endif
