// The two renderers of a command's result, text for people and JSON for
// programs, and the output that uses them.
#ifndef YXPTZ_CLI_RENDER_H
#define YXPTZ_CLI_RENDER_H

#include <optional>
#include <string>

#include "results.h"

namespace yxptz
{

// Exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1; // a library or service error
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// Text. progress is what a command shows as soon as it has set the camera
// going (the order of a move, each queue answer), done the rest once it has
// finished; failure is the line for standard error. Names and messages come
// out with their control characters escaped.
std::string text_progress(const Result &result);
std::string text_done(const Result &result);
std::string text_failure(const Failure &failure);

// JSON: one object for the result, or {"error":…} for a failure alone; a
// failure after a complete result (at shut-down) joins it as its "error".
std::string json_of(const Result &result, const std::optional<Failure> &failure);

class Json;

// The members of the result's object, added to an open object of json.
void json_members(Json &json, const Result &result);

// The "pan 12.5 -> 45  tilt 0  zoom 0.25" of a wait's progress (degrees,
// unit-less zoom); the targets, where given, after an arrow.
std::string describe_position(const Position &position, const Target *target = nullptr);

// Milliseconds as seconds: 1500 is "1.5", 20 is "0.02".
std::string format_seconds(gint64 ms);

// Where a command's results and failures go: as text to standard output
// and standard error when they happen, or as one JSON object when the
// command has ended.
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
    // With --json, prints the object; the first failure counts.
    void finish();

  private:
    int record(Failure failure, int status);
    bool json_;
    Result result_;
    std::optional<Failure> failure_;
};

} // namespace yxptz

#endif
