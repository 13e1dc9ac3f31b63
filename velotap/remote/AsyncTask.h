#pragma once

// Hands a procedure to the main thread: it runs there, from the main dispatcher's loop, after the
// tasks posted before it. Dropped once the main dispatcher has shut down.
// Threading: any thread.

#include <functional>

namespace velotap {

using TAsyncTaskCallBack = std::function<void(void* AUserData)>;

void AsyncTask(TAsyncTaskCallBack ACallBack, void* AUserData = nullptr);

}  // namespace velotap
