#pragma once
#include "shell/api_client.h"

namespace app {

// Request headers sent as given; one of the same name as a request's own
// (the form's content type) replaces it.
using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

// A form POST as ApiClient::postForm sends it (one-shot body, the same time
// limit and answer cap), with headers of the caller's besides.
QCoro::Task<ApiResult> postFormWithHeaders(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           RequestHeaders headers);

}  // namespace app
