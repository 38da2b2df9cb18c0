// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's user groups and control queue: registrations and
// their processes, priorities, timeouts and control between processes.
#include "camera_fixture.h"

namespace
{

using namespace camera_fixture;

TEST_F(Camera, GroupsAreCountedByName)
{
    start();
    const gint32 a = add_group("app");
    EXPECT_EQ(add_group("app"), a);
    const gint32 b = add_group("other");
    EXPECT_NE(b, a);
    Err err;
    EXPECT_TRUE(zelmar_remove_user_group(a, err.out()));
    EXPECT_TRUE(move(1, "app", {1, 1}, {}, {}, 0, err.out())) << "one user of app is left";
    EXPECT_TRUE(zelmar_remove_user_group(a, err.out()));
    EXPECT_FALSE(move(1, "app", {1, 1}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
    EXPECT_EQ(err.message(), "there is no user group named “app” (zelmar_add_user_group adds one)");
    EXPECT_FALSE(zelmar_remove_user_group(a, err.out()));
    EXPECT_EQ(err.message(), "there is no user group with id " + std::to_string(a));
    EXPECT_EQ(add_group("app"), b + 1) << "ids are not reused";
}

TEST_F(Camera, TheHolderControlsTheChannelOthersWait)
{
    start();
    add_group("a");
    add_group("b");
    Err err;
    QueueState q;
    ASSERT_TRUE(queue(1, "a", 0, q, err.out())) << err.message();
    EXPECT_EQ(q.pos, 1);
    EXPECT_EQ(q.time, 0);
    EXPECT_EQ(q.poll, 60);
    ASSERT_TRUE(queue(1, "b", 0, q, err.out()));
    EXPECT_EQ(q.pos, 2);
    EXPECT_EQ(q.time, 180); // at most the holder's control timeout
    EXPECT_EQ(q.poll, 60);

    EXPECT_FALSE(move(1, "b", {1, 10}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    EXPECT_EQ(err.message(), "channel 1 is controlled by user group “a”; user group “b” must "
                             "ask for control and wait for its turn");
    // Every preset change by the other group fails with the holder's message.
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "a", 0, "door", &number, err.out()));
    const std::function<gboolean(GError **)> changes[] = {
        [&](GError **e) { return zelmar_create_preset_name(1, "b", 0, "x", &number, e); },
        [&](GError **e) { return zelmar_set_preset_name(1, "b", 0, "door", 0, e); },
        [&](GError **e) { return zelmar_set_preset_number(1, "b", 0, number, 0, e); },
        [&](GError **e) { return zelmar_remove_preset_name(1, "b", 0, "door", e); },
        [&](GError **e) { return zelmar_remove_preset_number(1, "b", 0, number, e); },
    };
    for (const auto &change : changes) {
        EXPECT_FALSE(change(err.out()));
        EXPECT_TRUE(err.is(ERROR_CONTROLLED)) << err.message();
        EXPECT_EQ(err.message(), "channel 1 is controlled by user group “a”; user group “b” "
                                 "must ask for control and wait for its turn");
    }
    EXPECT_EQ(presets(1, "b").entries.size(), 1u);
    EXPECT_FALSE(zelmar_goto_home(0, 1, "b", 0, 0, nullptr, nullptr, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    EXPECT_TRUE(move(1, "a", {1, 10}, {}, {}, 0, err.out())) << err.message();
    presets(1, "b"); // listing is allowed

    ASSERT_TRUE(queue(1, "a", 1, q, err.out()));
    EXPECT_EQ(q.pos, 0);
    ASSERT_TRUE(queue(1, "b", 2, q, err.out()));
    EXPECT_EQ(q.pos, 1);
    EXPECT_TRUE(move(1, "b", {1, 20}, {}, {}, 0, err.out())) << err.message();
    EXPECT_FALSE(move(1, "a", {1, 20}, {}, {}, 0, err.out()));

    EXPECT_FALSE(queue(1, "a", 3, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
    EXPECT_FALSE(queue(1, "a", 4, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_INVALID));
    EXPECT_FALSE(queue(2, "a", 0, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_NO_CHANNEL));
}

// Waiting groups queue by priority, and first come, first served among
// groups of the same priority.
TEST_F(Camera, GroupsOfEqualPriorityQueueInTheirOrder)
{
    start();
    const struct {
        const char *name;
        gint32 priority;
        gint32 place; // when it asks
    } arrivals[] = {{"a", 0, 1}, {"b", 0, 2}, {"c", 0, 3}, {"d", 5, 2}, {"e", 5, 3}, {"f", 0, 6}};
    Err err;
    QueueState q;
    for (const auto &g : arrivals) {
        add_group(g.name, 60, 180, g.priority);
        ASSERT_TRUE(queue(1, g.name, 0, q, err.out())) << err.message();
        EXPECT_EQ(q.pos, g.place) << g.name;
    }
    const char *order[] = {"a", "d", "e", "b", "c", "f"};
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(queue(1, order[i], 2, q, err.out()));
        EXPECT_EQ(q.pos, i + 1) << order[i];
    }
    // Control passes on in that order.
    ASSERT_TRUE(queue(1, "a", 1, q, err.out()));
    ASSERT_TRUE(queue(1, "d", 1, q, err.out()));
    for (int i = 2; i < 6; i++) {
        ASSERT_TRUE(queue(1, order[i], 2, q, err.out()));
        EXPECT_EQ(q.pos, i - 1) << order[i];
    }
}

TEST_F(Camera, TimeoutsHandControlOn)
{
    // Poll timeout 5 s and control timeout 10 s, at twenty times real time.
    start("[camera]\ntime_scale=20\n");
    add_group("a", 5, 10);
    add_group("b", 5, 10);
    add_group("vip", 5, 10, 5);
    Err err;
    QueueState q;
    ASSERT_TRUE(queue(1, "a", 0, q, err.out()));
    ASSERT_TRUE(queue(1, "b", 0, q, err.out()));
    ASSERT_TRUE(queue(1, "vip", 0, q, err.out()));
    EXPECT_EQ(q.pos, 2) << "a higher priority waits ahead of b";
    ASSERT_TRUE(queue(1, "b", 2, q, err.out()));
    EXPECT_EQ(q.pos, 3);
    // At most what is left of a's control time and then all of vip's.
    EXPECT_GT(q.time, 10);
    EXPECT_LE(q.time, 20);
    EXPECT_LE(q.poll, 5);

    // Everyone keeps polling: after its control time the holder must go.
    const bool handed = eventually([&] {
        QueueState mine;
        for (const char *g : {"a", "b", "vip"})
            zelmar_queue(1, g, 0, 3, &mine.pos, &mine.time, &mine.poll, nullptr);
        return queue(1, "vip", 2, mine, nullptr) && mine.pos == 1;
    });
    EXPECT_TRUE(handed);
    EXPECT_FALSE(queue(1, "a", 3, q, err.out())) << "the former holder left the queue";

    // A holder without a control time limit that stops polling loses control
    // after its poll timeout.
    ASSERT_TRUE(queue(1, "b", 1, q, err.out()));
    ASSERT_TRUE(queue(1, "vip", 1, q, err.out()));
    add_group("c", 5, 0);
    ASSERT_TRUE(queue(1, "c", 0, q, err.out()));
    ASSERT_TRUE(queue(1, "b", 0, q, err.out()));
    EXPECT_EQ(q.pos, 2);
    EXPECT_EQ(q.time, -1) << "the holder may keep control as long as it polls";
    EXPECT_TRUE(eventually([&] {
        QueueState mine;
        zelmar_queue(1, "b", 0, 3, &mine.pos, &mine.time, &mine.poll, nullptr);
        return queue(1, "b", 2, mine, nullptr) && mine.pos == 1;
    }));
    EXPECT_FALSE(queue(1, "c", 3, q, err.out()));
}

TEST_F(Camera, TwoProcessesContendForControl)
{
    start();
    add_group("first");
    Err err;
    QueueState q;
    ASSERT_TRUE(queue(1, "first", 0, q, err.out()));
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The second application: waits, is refused, then gets its turn.
        zelmar_cleanup();
        char token = 0;
        gint32 id = -1;
        QueueState mine;
        bool ok = zelmar_init() && zelmar_add_user_group("second", 0, 60, 0, 180, &id, nullptr) &&
                  queue(1, "second", 0, mine, nullptr) && mine.pos == 2 &&
                  !move(1, "second", {1, 50}, {}, {}, 0, nullptr);
        ok = write(to_parent[1], ok ? "y" : "n", 1) == 1 && ok;
        ok = read(to_child[0], &token, 1) == 1 && ok;
        ok = ok && queue(1, "second", 3, mine, nullptr) && mine.pos == 1 &&
             move(1, "second", {1, 50}, {}, {}, 100, nullptr);
        ok = write(to_parent[1], ok ? "y" : "n", 1) == 1 && ok;
        ok = read(to_child[0], &token, 1) == 1 && ok;
        _exit(ok ? 0 : 1);
    }
    char answer = 0;
    ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ASSERT_TRUE(queue(1, "first", 2, q, err.out()));
    EXPECT_EQ(q.pos, 1);
    ASSERT_TRUE(queue(1, "first", 1, q, err.out()));
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 50.0f);
    EXPECT_FALSE(move(1, "first", {1, 0}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));

    // The second ends without removing its group: control is free again.
    ASSERT_EQ(write(to_child[1], "x", 1), 1);
    int code = -1;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    EXPECT_TRUE(move(1, "first", {1, 0}, {}, {}, 0, err.out())) << err.message();
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
        close(fd);
}

// An application killed with SIGKILL leaves nothing behind past the next
// call: its registrations, its place in the queue and the continuous motion
// it began go. A process that removed its registration before it ended
// leaves its continuous motion running, as a one-shot command does.
TEST_F(Camera, KilledApplicationIsCleanedUpAtTheNextCall)
{
    start("[camera]\ntime_scale=1\n");
    add_group("app");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        zelmar_cleanup();
        gint32 id = -1;
        QueueState q;
        const bool ok = zelmar_init() &&
                        zelmar_add_user_group("victim", 0, 0, 0, 0, &id, nullptr) &&
                        zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr) &&
                        queue(1, "victim", 0, q, nullptr) && q.pos == 1 &&
                        move(1, "victim", {3, 10}, {3, -10}, {3, 10}, 0, nullptr);
        if (write(ready[1], ok ? "y" : "n", 1) == 1)
            pause();
        _exit(1);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    Err err;
    EXPECT_TRUE(moving());
    EXPECT_FALSE(move(1, "app", {1, 5}, {}, {}, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_CONTROLLED));
    kill(child, SIGKILL);
    int code = -1;
    ASSERT_EQ(waitpid(child, &code, 0), child);
    close(ready[0]);
    close(ready[1]);

    EXPECT_FALSE(moving()) << "its continuous motions stopped";
    const ZelmarPtzStatus still = status();
    EXPECT_EQ(still.pan_aux + still.tilt_aux + still.zoom_aux, 0u) << "on every axis";
    QueueState q;
    EXPECT_FALSE(queue(1, "victim", 2, q, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << err.message();
    EXPECT_TRUE(move(1, "app", {1, 5}, {}, {}, 0, err.out())) << err.message();
    const std::string text = read_file(state_path());
    EXPECT_EQ(text.find("name=victim"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::to_string(child) + ":"), std::string::npos) << text;
    // "app" counts this process's registration alone now.
    gint32 id = add_group("app");
    ASSERT_TRUE(zelmar_remove_user_group(id, err.out()));
    ASSERT_TRUE(zelmar_remove_user_group(id, err.out()));
    EXPECT_FALSE(zelmar_remove_user_group(id, err.out()));

    // A continuous motion outlives a process that ended cleanly.
    const int clean = in_child([&] {
        zelmar_cleanup();
        gint32 own = -1;
        ASSERT_TRUE(zelmar_init() && zelmar_add_user_group("cmd", 0, 60, 0, 180, &own, nullptr));
        ASSERT_TRUE(move(1, "cmd", {3, -10}, {}, {}, 0, nullptr));
        ASSERT_TRUE(zelmar_remove_user_group(own, nullptr));
    });
    EXPECT_TRUE(exited(clean));
    EXPECT_TRUE(moving());
}

// A registration is its process's by pid and start time: one whose pid a
// process of another start time has now (the system handed the number on)
// is dropped at the next call, the group with it.
TEST_F(Camera, RegistrationOfAReusedPidIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(start_with_preset());
    zelmar_cleanup();
    const std::string text = read_file(state_path());
    const std::string mine = "holders=" + std::to_string(getpid()) + ":";
    const auto at = text.find(mine);
    ASSERT_NE(at, std::string::npos) << text;
    const auto start_at = at + mine.size();
    const auto start_end = text.find(';', start_at);
    const guint64 started = g_ascii_strtoull(text.substr(start_at, start_end).c_str(), nullptr, 10);
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "another start time" : "its own start time");
        std::string edited = text;
        edited.replace(start_at, start_end - start_at, std::to_string(started + (reused ? 1 : 0)));
        write_file(state_path(), edited);
        g_unlink((state_path() + ".lock").c_str());
        ASSERT_TRUE(zelmar_init());
        Err err;
        QueueState q;
        EXPECT_EQ(queue(1, "app", 2, q, err.out()), !reused) << err.message();
        EXPECT_EQ(err.is(ERROR_NOT_FOUND), reused) << err.message();
        zelmar_cleanup();
    }
}

// A state file from before holders were kept still loads, and its groups
// still count their users.
TEST_F(Camera, StateWithoutHoldersStillLoads)
{
    start();
    const gint32 id = add_group("app");
    EXPECT_EQ(add_group("app"), id);
    // A preset change writes the groups of the moment into the state file;
    // without the lock file, they are read from there.
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    zelmar_cleanup();
    std::string old = read_file(state_path());
    const auto at = old.find("holders=");
    ASSERT_NE(at, std::string::npos);
    old.erase(at, old.find('\n', at) + 1 - at);
    write_file(state_path(), old);
    g_unlink((state_path() + ".lock").c_str());
    ASSERT_TRUE(zelmar_init());
    Err err;
    EXPECT_TRUE(move(1, "app", {1, 1}, {}, {}, 0, err.out())) << err.message();
    EXPECT_TRUE(zelmar_remove_user_group(id, err.out()));
    EXPECT_TRUE(zelmar_remove_user_group(id, err.out()));
    EXPECT_FALSE(zelmar_remove_user_group(id, err.out()));
}

} // namespace
