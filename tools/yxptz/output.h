// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Where everything the command shows goes: results and failures (as text to
// standard output and standard error when they happen, or as one JSON
// object when the command has ended), the progress of a wait, and the
// demo's transcript. The one place that writes the command's output.
#ifndef YXPTZ_CLI_OUTPUT_H
#define YXPTZ_CLI_OUTPUT_H

#include <optional>
#include <string>

#include "json.h"
#include "render.h"

namespace yxptz
{

// How the progress of a wait is shown: each line starts with prefix; on a
// terminal one line is rewritten in place, elsewhere one line per change, at
// most one every plain_every_ms while the camera moves. target, where
// given, is shown after an arrow.
struct WaitDisplay {
    const char *prefix = "  ";
    gint64 plain_every_ms = 0;
    const Target *target = nullptr;
};

class Output
{
  public:
    explicit Output(bool json) : json_(json) {}
    bool json() const { return json_; }

    // The command has set something going (see text_progress).
    void progress(const Result &result);
    // The command's complete result.
    void done(Result result);
    // A failed call; error may be NULL (the service gave no message).
    // Returns status, for the command to return.
    int fail(const std::string &operation, const GError *error, int status = EXIT_FAILED);
    // A failure of the command's own.
    int fail(const std::string &operation, const std::string &message, int status = EXIT_FAILED);
    // A usage error (status EXIT_USAGE): the message and the hint (a
    // pointer to the help, or empty) on standard error, and with --json the
    // error object too, the hint a member of its own.
    int usage(const std::string &message, const std::string &hint = {});
    // With --json, prints the object; the first failure counts.
    void finish();

    // One look at the camera while waiting (not shown with --json), and
    // the end of the wait.
    void waiting(const WaitProgress &progress, const WaitDisplay &display);
    void wait_ended();

    // The demo's transcript: a heading, numbered steps with indented lines,
    // or with --json one object per step (its "step" member the key).
    void heading(const std::string &text);
    void begin_step(const std::string &title, const char *key);
    void note(const std::string &text);
    // The members of the step's object.
    Json &step_data() { return step_; }
    // A result within the step: its text as the step's lines, its members
    // in the step's object.
    void step_result(const Result &result);
    void end_step();

  private:
    int record(Failure failure, int status);
    bool json_;
    Result result_;
    std::optional<Failure> failure_;

    // The wait being shown.
    std::optional<bool> in_place_; // known at the first look
    std::string last_line_;
    gint64 last_plain_ms_ = G_MININT64 / 2;

    int step_number_ = 0;
    Json step_;
};

} // namespace yxptz

#endif
