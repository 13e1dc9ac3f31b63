#include "AsyncTask.h"

#include <foundation/Dispatcher.h>

namespace velotap {

void AsyncTask(TAsyncTaskCallBack ACallBack, void* AUserData) {
  foundation::TDispatcher::Main()->Post([callBack = std::move(ACallBack), AUserData] {
    if (callBack) callBack(AUserData);
  });
}

}  // namespace velotap
