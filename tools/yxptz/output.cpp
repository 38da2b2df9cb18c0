// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "output.h"

#include <cstdio>

#include <unistd.h>

namespace yxptz
{

// Writes text results at once, or with JSON keeps the result and the first failure until finish
// prints them as one object. Failures reach standard error in both modes, as every path ends in
// record or in usage. The looks of one wait share in_place_, last_line_ and last_plain_ms_, which
// wait_ended resets for the next wait. A step is built in step_ between begin_step and end_step,
// so results and members must be added between those two calls.
void Output::progress(const Result &result)
{
    if (!json_)
        std::fputs(text_progress(result).c_str(), stdout);
}

void Output::done(Result result)
{
    if (!json_)
        std::fputs(text_done(result).c_str(), stdout);
    // Moved only after the text has been made from it; finish needs the kept copy for JSON.
    result_ = std::move(result);
}

int Output::record(Failure failure, int status)
{
    std::fputs(text_failure(failure).c_str(), stderr);
    // Later failures are still printed above but not kept, so the JSON error names the first one.
    if (!failure_)
        failure_ = std::move(failure);
    return status;
}

int Output::fail(const std::string &operation, const GError *error, int status)
{
    Failure failure;
    failure.operation = operation;
    // Without an error, has_error stays false and message empty, which text_failure turns into its
    // "gave no message" line.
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

int Output::usage(const std::string &message, const std::string &hint)
{
    // The usage message is the command's own text: its quoted arguments
    // are escaped already.
    std::fprintf(stderr, "yxptz: %s\n", message.c_str());
    if (!hint.empty())
        std::fprintf(stderr, "%s\n", hint.c_str());
    if (!failure_)
        failure_ = Failure{"usage", message, "", 0, false, hint};
    return EXIT_USAGE;
}

void Output::finish()
{
    // With neither a result nor a failure nothing is printed, not even an empty object.
    if (json_ && (failure_ || !std::holds_alternative<std::monostate>(result_)))
        std::printf("%s\n", json_of(result_, failure_).c_str());
    std::fflush(stdout);
}

void Output::waiting(const WaitProgress &progress, const WaitDisplay &display)
{
    if (json_)
        return;
    // The terminal is asked once per wait; the answer holds until wait_ended.
    if (!in_place_)
        in_place_ = isatty(STDOUT_FILENO) != 0;
    const std::string line = display.prefix + describe_position(progress.at, display.target) +
                             (progress.moving ? "  moving" : "  stopped");
    // On a terminal, clearing to the end of the line keeps a shorter text from leaving the tail of
    // a longer one. Elsewhere, with plain_every_ms 1000 and the last line at 3000, a moving look
    // at 3600 is dropped and one at 4000 is printed if its text changed; a changed look that says
    // stopped is printed at any time.
    if (*in_place_) {
        std::printf("\r\033[K%s", line.c_str());
        std::fflush(stdout);
    } else if (line != last_line_ && (!progress.moving || progress.elapsed_ms - last_plain_ms_ >=
                                                              display.plain_every_ms)) {
        std::printf("%s\n", line.c_str());
        last_plain_ms_ = progress.elapsed_ms;
    } else {
        // Leaves last_line_ alone, so the next look is compared with the last line really printed.
        return;
    }
    last_line_ = line;
}

void Output::wait_ended()
{
    // Ends the rewritten line; with JSON in_place_ was never set, so no newline goes out.
    if (in_place_ && *in_place_)
        std::fputc('\n', stdout);
    std::fflush(stdout);
    in_place_.reset();
    last_line_.clear();
    // Far enough back that the first look of the next wait is printed at once; half the minimum
    // keeps the subtraction in waiting from overflowing.
    last_plain_ms_ = G_MININT64 / 2;
}

void Output::heading(const std::string &text)
{
    if (!json_)
        std::printf("%s\n\n", text.c_str());
}

void Output::begin_step(const std::string &title, const char *key)
{
    ++step_number_;
    step_ = Json();
    step_.begin_object().string("step", key);
    if (!json_)
        std::printf("%d. %s\n", step_number_, title.c_str());
}

void Output::note(const std::string &text)
{
    if (!json_)
        std::printf("   %s\n", text.c_str());
}

void Output::step_result(const Result &result)
{
    json_members(step_, result);
    // The text ends in a newline, so the split ends in an empty string, and the loop stops at the
    // first empty line: "a\nb\n" gives the notes a and b.
    g_auto(GStrv) lines = g_strsplit(text_done(result).c_str(), "\n", -1);
    for (gchar **line = lines; *line && **line; ++line)
        note(*line);
}

void Output::end_step()
{
    step_.end_object();
    if (json_)
        std::printf("%s\n", step_.text().c_str());
    std::fflush(stdout);
}

} // namespace yxptz
