// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's two forms of its state agree: every field but the
// presets goes through the live block (encode_live/decode_live) and through
// the state file's text, both ways, unchanged.
#include <gtest/gtest.h>

#include "config.h"
#include "live.h"
#include "state.h"
#include "state_text.h"

namespace
{

using namespace zelmar_sim;

// A state in which no field but the presets has its default value.
State busy_state(const Config &config)
{
    State s = initial_state(config, 1000);
    s.clock = Clock{true, 987654321};
    s.next_group_id = 9;
    s.groups = {
        Group{3, "eight by", -2, 61, 4, 181, 2, {Process{4711, 99}, Process{4712, 100}}},
        Group{5, "g", 7, 0, 0, -1, 1, {}},
        Group{8, "a group name of thirty-two bytes", 0, 30, 1, 90, 3, {Process{4713, 7}}},
    };
    ChannelState &c = s.channels[0];
    c.pan = Axis{Mode::continuous, 1.5, 1001, 0.25, -3.25, Process{4711, 99}};
    c.tilt = Axis{Mode::target, -2.5, 1002, -10.75, 4.5, Process{}};
    c.zoom = Axis{Mode::idle, 100.125, 1003, 0.5, 0.0, Process{}};
    c.granted = 5000;
    c.queue = {QueueEntry{5, 10, 20}, QueueEntry{3, 11, 21}, QueueEntry{8, 12, 22}};
    ChannelState &d = s.channels[1];
    d.pan = Axis{Mode::target, 7, 2001, 8, 9, Process{}};
    d.granted = 6000;
    d.queue = {QueueEntry{8, 30, 40}};
    return s;
}

void expect_same_axis(const Axis &a, const Axis &b)
{
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.since, b.since);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.owner, b.owner);
}

// Every field but the presets.
void expect_same(const State &a, const State &b)
{
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_EQ(a.next_group_id, b.next_group_id);
    EXPECT_EQ(a.groups, b.groups);
    ASSERT_EQ(a.channels.size(), b.channels.size());
    for (size_t i = 0; i < a.channels.size(); i++) {
        SCOPED_TRACE("channel " + std::to_string(i + 1));
        const ChannelState &x = a.channels[i], &y = b.channels[i];
        expect_same_axis(x.pan, y.pan);
        expect_same_axis(x.tilt, y.tilt);
        expect_same_axis(x.zoom, y.zoom);
        EXPECT_EQ(x.granted, y.granted);
        ASSERT_EQ(x.queue.size(), y.queue.size());
        for (size_t q = 0; q < x.queue.size(); q++) {
            EXPECT_EQ(x.queue[q].group_id, y.queue[q].group_id);
            EXPECT_EQ(x.queue[q].joined, y.queue[q].joined);
            EXPECT_EQ(x.queue[q].last_poll, y.queue[q].last_poll);
        }
    }
}

class LiveAndText : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        config.manual_clock = true;
        config.channels.resize(2);
        state = busy_state(config);
        // What a process that has read only the presets starts from.
        fresh = initial_state(config, 0);
        fresh.channels[0].presets = {Preset{1, "door", 1, 2, 3}};
        state.channels[0].presets = fresh.channels[0].presets;
    }

    State from_text(const std::string &text)
    {
        State out;
        g_autoptr(GError) error = nullptr;
        EXPECT_TRUE(state_from_text(text.data(), text.size(), config, out, &error))
            << error->message << "\n"
            << text;
        return out;
    }

    Config config;
    State state, fresh;
};

TEST_F(LiveAndText, EveryFieldSurvivesTheLiveBlock)
{
    State back = fresh;
    ASSERT_TRUE(decode_live(encode_live(state), back));
    expect_same(state, back);
    EXPECT_EQ(back.channels[0].presets, state.channels[0].presets) << "the presets stay";
}

TEST_F(LiveAndText, EveryFieldSurvivesTheText)
{
    expect_same(state, from_text(state_to_text(state)));
}

// From the text into the block and back, and from the block into the text.
TEST_F(LiveAndText, TheTwoFormsAgree)
{
    const std::string text = state_to_text(state);
    EXPECT_EQ(encode_live(from_text(text)), encode_live(state));
    State back = fresh;
    ASSERT_TRUE(decode_live(encode_live(from_text(text)), back));
    EXPECT_EQ(state_to_text(back), text);
}

} // namespace
