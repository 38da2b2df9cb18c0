#include <cstdio>

#include "render.h"

namespace yxptz
{

void Output::progress(const Result &result)
{
    if (!json_)
        std::fputs(text_progress(result).c_str(), stdout);
}

void Output::done(Result result)
{
    if (!json_)
        std::fputs(text_done(result).c_str(), stdout);
    result_ = std::move(result);
}

int Output::record(Failure failure, int status)
{
    std::fputs(text_failure(failure).c_str(), stderr);
    if (!failure_)
        failure_ = std::move(failure);
    return status;
}

int Output::fail(const std::string &operation, const GError *error, int status)
{
    Failure failure;
    failure.operation = operation;
    if (error) {
        failure.has_error = true;
        failure.message = error->message;
        failure.domain = g_quark_to_string(error->domain);
        failure.code = error->code;
    }
    return record(std::move(failure), status);
}

int Output::fail(const std::string &operation, const std::string &message, int status)
{
    Failure failure;
    failure.operation = operation;
    failure.message = message;
    return record(std::move(failure), status);
}

void Output::finish()
{
    if (json_ && (failure_ || !std::holds_alternative<std::monostate>(result_)))
        std::printf("%s\n", json_of(result_, failure_).c_str());
    std::fflush(stdout);
}

} // namespace yxptz
