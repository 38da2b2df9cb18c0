// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's configuration and state-file reader, through
// zelmar_init on files of a private folder. The input is a state file, or a
// configuration, a NUL byte and a state file. A refused file must stay as it
// was and keep every call failing; an accepted one must come back from the
// camera's own text form unchanged, and whatever the camera writes must read
// back the same, also through the live block.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "config.h"
#include "fuzz_support.h"
#include "live.h"
#include "state_text.h"
#include "zelmar.h"

namespace
{

using namespace zelmar_sim;

// The camera's text form of a state text, or nothing when it refuses it.
bool canonical(const std::string &text, const Config &config, std::string &out)
{
    State state;
    g_autoptr(GError) error = nullptr;
    if (!state_from_text(text.data(), text.size(), config, state, &error))
        return false;
    out = state_to_text(state);
    return true;
}

void check_refused(const std::string &state_path, const std::string &state)
{
    ZelmarPtzStatus *status = nullptr;
    g_autoptr(GError) error = nullptr;
    FUZZ_CHECK(!zelmar_get_ptz_status(1, &status, &error), "a call works after a refused init");
    FUZZ_CHECK(status == nullptr && error != nullptr, "a failed call without an error");
    FUZZ_CHECK(fuzz::read_file(state_path) == state, "a refused state file was changed");
}

void check_accepted(const std::string &state_path, const std::string &state, const Config &config)
{
    // The text form is a fixed point: read and written again, it is the same.
    std::string once, twice;
    FUZZ_CHECK(canonical(state, config, once), "zelmar_init took a state it cannot read");
    FUZZ_CHECK(canonical(once, config, twice), "the camera cannot read its own text:\n%s",
               once.c_str());
    FUZZ_CHECK(once == twice, "the text form changed:\n%s\n---\n%s", once.c_str(), twice.c_str());

    // The live block carries all but the presets: through the block into a
    // state that has only the presets, the state writes the same text.
    State parsed;
    FUZZ_CHECK(state_from_text(once.data(), once.size(), config, parsed, nullptr),
               "the camera cannot read its own text");
    State presets_only;
    for (const ChannelState &c : parsed.channels) {
        presets_only.channels.emplace_back();
        presets_only.channels.back().presets = c.presets;
    }
    FUZZ_CHECK(decode_live(encode_live(parsed), presets_only),
               "the live block of a valid state is refused:\n%s", once.c_str());
    const std::string through = state_to_text(presets_only);
    FUZZ_CHECK(through == once, "the live block lost a field:\n%s\n---\n%s", once.c_str(),
               through.c_str());

    // A preset change through the contract writes the file; a fresh start
    // reads it, and it is already in the text form.
    gint32 id = -1, number = 0;
    g_autoptr(GError) error = nullptr;
    if (!zelmar_add_user_group("fuzz", 0, 60, 0, 180, &id, &error))
        return; // no room for another group, for example
    const bool created = zelmar_create_preset_name(1, "fuzz", 0, "fuzz", &number, nullptr);
    FUZZ_CHECK(!created || zelmar_remove_preset_number(1, "fuzz", 0, number, &error), "%s",
               error->message);
    FUZZ_CHECK(zelmar_remove_user_group(id, &error), "%s", error->message);
    if (!created)
        return; // no room, the name taken, another group in control, no PTZ
    const std::string written = fuzz::read_file(state_path);
    FUZZ_CHECK(zelmar_cleanup(), "zelmar_cleanup failed");
    FUZZ_CHECK(zelmar_init(), "the camera refuses what it wrote:\n%s", written.c_str());
    std::string again;
    FUZZ_CHECK(canonical(written, config, again) && again == written,
               "what the camera wrote reads back differently:\n%s\n---\n%s", written.c_str(),
               again.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    for (const char *name :
         {"ZELMAR_SIM_TRACE", "ZELMAR_SIM_FAIL", "ZELMAR_SIM_TIME_SCALE", "XDG_STATE_HOME"})
        g_unsetenv(name);
    g_setenv("ZELMAR_SIM_STATE", fuzz::path_of("camera.state").c_str(), TRUE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string state_path = fuzz::path_of("camera.state");
    const std::string config_path = fuzz::path_of("camera.conf");
    const std::string state(nul == std::string_view::npos ? input : input.substr(nul + 1));
    Config config;
    bool config_ok = true;
    if (nul == std::string_view::npos) {
        g_unsetenv("ZELMAR_SIM_CONFIG");
    } else {
        fuzz::write_file(config_path, input.substr(0, nul));
        g_setenv("ZELMAR_SIM_CONFIG", config_path.c_str(), TRUE);
        g_autoptr(GError) error = nullptr;
        config_ok = load_config(config_path.c_str(), config, &error);
    }
    fuzz::write_file(state_path, state);

    if (zelmar_init()) {
        FUZZ_CHECK(config_ok, "zelmar_init took a configuration that does not load");
        check_accepted(state_path, state, config);
    } else {
        check_refused(state_path, state);
    }
    zelmar_cleanup();
    return 0;
}
