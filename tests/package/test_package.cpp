// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The package.conf reader: where it looks, how it reads shell-style
// assignments without running them, and what it refuses.
#include <glib/gstdio.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "yxpackage.h"

namespace
{

std::string fixture(const char *name)
{
    return std::string(PACKAGE_FIXTURES) + "/" + name;
}

// The value of key in the file at path, or nullopt.
std::optional<std::string> get_from(const std::string &path, const char *key)
{
    // The path reaches the library through the process environment, so it stays in force after
    // this call: later lookups read the same file until a test sets or unsets the variable again.
    g_setenv("YX_PACKAGE_CONF", path.c_str(), TRUE);
    gchar *value = nullptr;
    if (!yx_package_get(key, &value))
        return std::nullopt;
    // The text is copied and the library's pointer is not freed. An empty value comes back as an
    // empty string, distinct from nullopt.
    return std::string(value);
}

// A file the test writes, removed again at the end.
class TempFile
{
  public:
    explicit TempFile(const std::string &contents)
    {
        // GLib creates the file and allocates its name. The descriptor is closed at once because
        // the contents are written by path below, and the name is copied into path_ before it is
        // freed.
        gchar *name = nullptr;
        const gint fd = g_file_open_tmp("yxpackage-XXXXXX.conf", &name, nullptr);
        EXPECT_GE(fd, 0);
        close(fd);
        path_ = name;
        g_free(name);
        // The explicit length lets contents hold NUL bytes; passing -1 would end the file at the
        // first one.
        EXPECT_TRUE(g_file_set_contents(path_.c_str(), contents.data(),
                                        static_cast<gssize>(contents.size()), nullptr));
    }
    ~TempFile() { g_unlink(path_.c_str()); }
    // A copy would hold the same path, and whichever object was destroyed first would remove the
    // file under the other.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

struct Case {
    const char *key;
    std::optional<std::string> value; // nullopt: no value for the key
};

void expect_values(const char *file, const std::vector<Case> &cases)
{
    // Each key is a lookup of its own, and EXPECT lets the remaining keys run after a mismatch,
    // with the trace naming the file and key.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(file) + ": " + c.key);
        EXPECT_EQ(get_from(fixture(file), c.key), c.value);
    }
}

TEST(PackageConf, Quoting)
{
    // The UTF8 literal is split before its final d because d is a hex digit: unsplit, the escape
    // would run on as \xbcd, which does not fit in a char. In SINGLE, \\n is a backslash and an n,
    // not a newline.
    expect_values("quoting.conf", {
                                      {"PLAIN", "viewer"},
                                      {"DOUBLE", "two  words"},
                                      {"SINGLE", "single $HOME `x` \\n \"q\""},
                                      {"MIXED", "abcd e"},
                                      {"EMPTY", ""},
                                      {"EMPTY_DOUBLE", ""},
                                      {"EQUALS", "a=b=c"},
                                      {"HASH_INSIDE", "a#b"},
                                      {"HASH_QUOTED", "# not a comment"},
                                      {"MULTI_LINE", "first\nsecond"},
                                      {"UTF8", "Kamera S\xc3\xbc"
                                               "d"},
                                  });
    // An unterminated quote takes the rest of the file with it.
    expect_values("unterminated.conf", {{"GOOD", "1"}, {"BROKEN", {}}, {"AFTER", {}}});
}

TEST(PackageConf, Escapes)
{
    // Inside double quotes a backslash goes away only before a character it can escape there: the
    // value wanted for ESC_DOUBLE has a bare quote, dollar and backtick, but still a backslash
    // before n and before a. The continued values hold no newline, as the backslash and the line
    // end vanish together.
    expect_values("escapes.conf", {
                                      {"ESC_PLAIN", "a b\"c\\d'e"},
                                      {"ESC_DOUBLE", "q\"q \\ $ ` \\n \\a"},
                                      {"ESC_SINGLE", "back\\slash\\"},
                                      {"CONTINUED", "onetwo"},
                                      {"CONTINUED_DOUBLE", "one two"},
                                      {"DOLLAR_ESCAPED", "$HOME"},
                                  });
}

// Comments, blanks and lines that are not plain assignments.
TEST(PackageConf, CommentsSpacesAndCommands)
{
    // A line that gives no value does not stop the reading, so AFTER_ALL is still found, whereas
    // an unterminated quote loses all that follows it. The value of CRLF must not keep a carriage
    // return. MARKER is a relative name, looked for in the working directory.
    expect_values("comments.conf", {
                                       {"INDENTED", "tab"},
                                       {"SPACED", "value"},
                                       {"TRAILING_BLANKS", "value"},
                                       {"AROUND", {}},
                                       {"COMMAND", {}},
                                       {"TWO", "2"},
                                       {"THREE", "3"},
                                       {"EXPORTED", "1"},
                                       {"ALSO", "2"},
                                       {"COMMENTED", {}},
                                       {"SEMICOLON", {}},
                                       {"PIPE", {}},
                                       {"HOME_VALUE", {}},
                                       {"BACKTICK", {}},
                                       {"SUBSTITUTION", {}},
                                       {"AFTER_ALL", "last"},
                                       {"CRLF", "dos"},
                                       {"NEXT", "line"},
                                   });
    // Nothing in the file was run.
    EXPECT_FALSE(g_file_test("MARKER", G_FILE_TEST_EXISTS));
}

TEST(PackageConf, TheLastAssignmentWins)
{
    expect_values("duplicates.conf", {
                                         {"DUP", "third"},
                                         // Its value cannot be known without running the file.
                                         {"LATER_EXPANDS", {}},
                                         // The shell does not set a name before a command.
                                         {"LATER_COMMAND", "kept"},
                                     });
}

TEST(PackageConf, MissingKeyOrFileLeavesTheValueAlone)
{
    gchar sentinel[] = "untouched";
    // The pointer starts at a known address, so the comparison at the end shows that no failed
    // lookup wrote to it, not even a null. get_from could not show this, since it keeps its
    // pointer to itself.
    gchar *value = sentinel;
    g_setenv("YX_PACKAGE_CONF", fixture("quoting.conf").c_str(), TRUE);
    EXPECT_FALSE(yx_package_get("NO_SUCH_KEY", &value));
    EXPECT_FALSE(yx_package_get("plain", &value)); // names are case-sensitive
    EXPECT_FALSE(yx_package_get("", &value));
    EXPECT_FALSE(yx_package_get(nullptr, &value));
    EXPECT_FALSE(yx_package_get("PLAIN", nullptr));
    EXPECT_EQ(value, sentinel);

    // The second path is a directory: it exists, but it is no regular file to read.
    for (const std::string &path : {fixture("no-such.conf"), std::string(PACKAGE_FIXTURES)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get_from(path, "PLAIN"), std::nullopt);
    }
    TempFile empty("");
    EXPECT_EQ(get_from(empty.path(), "PLAIN"), std::nullopt);
}

TEST(PackageConf, UnreadableFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    TempFile file("APPNAME=x\n");
    // Removing the file needs rights on its directory, not on the file itself, so the destructor
    // can still unlink it with mode 0.
    ASSERT_EQ(g_chmod(file.path().c_str(), 0), 0);
    EXPECT_EQ(get_from(file.path(), "APPNAME"), std::nullopt);
}

TEST(PackageConf, FilesThatAreNotTextAreRefused)
{
    using namespace std::string_literals;
    // The s suffix keeps the full length of each literal; a plain C string would end at its first
    // NUL. The first two cases have a good APPNAME line before the bad bytes, so getting no value
    // shows that the whole file is refused, not just the bad line.
    const std::string cases[] = {
        "APPNAME=x\n\0\x01\x02\x7f"s,  // NUL bytes
        "APPNAME=x\nJUNK=\xff\xfe\n"s, // not UTF-8
        "APPNAME=\"x\0y\"\n"s,         // a NUL inside a value
    };
    for (const std::string &contents : cases) {
        TempFile file(contents);
        EXPECT_EQ(get_from(file.path(), "APPNAME"), std::nullopt);
    }
}

TEST(PackageConf, LinesLongerThanAnyBuffer)
{
    // The file comes to a little over 6 MiB, made of a 2 MiB comment, a 3 MiB value and a 1 MiB
    // word. JUNK has no value because a command follows it, not because of its length.
    const std::string huge(3 * 1024 * 1024, 'v');
    TempFile file("# " + std::string(2 * 1024 * 1024, '#') + "\nLONG=\"" + huge +
                  "\"\nAPPNAME=after\n" + "JUNK=" + std::string(1024 * 1024, 'j') + " command\n");
    EXPECT_EQ(get_from(file.path(), "LONG"), huge);
    EXPECT_EQ(get_from(file.path(), "APPNAME"), "after");
    EXPECT_EQ(get_from(file.path(), "JUNK"), std::nullopt);
}

TEST(PackageConf, OverlyLargeFilesAreRefused)
{
    // The good assignment comes first, so a reader that merely stopped at a size limit would still
    // return x. Refusal has to cover the whole file.
    TempFile file("APPNAME=x\n" + std::string(17 * 1024 * 1024, '#') + "\n");
    EXPECT_EQ(get_from(file.path(), "APPNAME"), std::nullopt);
}

TEST(PackageConf, WithoutTheVariableTheFileBesideTheExecutableIsRead)
{
    // Lookups in other tests leave the variable set in this process, so it has to be cleared
    // first.
    g_unsetenv("YX_PACKAGE_CONF");
    gchar *value = nullptr;
    ASSERT_TRUE(yx_package_get("APPNAME", &value));
    EXPECT_STREQ(value, "beside");

    g_setenv("YX_PACKAGE_CONF", "", TRUE);
    // An empty setting counts as no setting: the empty path goes into the variable, and the file
    // beside the executable answers again.
    EXPECT_EQ(get_from("", "APPNAME"), "beside");
}

// The string stays the library's and stays valid after the file changes.
TEST(PackageConf, ValuesOutliveTheFile)
{
    // Held by pointer so that the file can be removed in the middle of the test, while first is
    // still to be checked.
    auto file = std::make_unique<TempFile>("APPNAME=first\n");
    g_setenv("YX_PACKAGE_CONF", file->path().c_str(), TRUE);
    gchar *first = nullptr;
    gchar *again = nullptr;
    ASSERT_TRUE(yx_package_get("APPNAME", &first));
    ASSERT_TRUE(yx_package_get("APPNAME", &again));
    // This compares addresses, not text: repeated lookups of an unchanged value must give the same
    // string.
    EXPECT_EQ(first, again);

    ASSERT_TRUE(g_file_set_contents(file->path().c_str(), "APPNAME=second\n", -1, nullptr));
    gchar *second = nullptr;
    ASSERT_TRUE(yx_package_get("APPNAME", &second));
    EXPECT_STREQ(second, "second");
    file.reset();
    // The old string must survive both the later lookup that found a new value and the removal of
    // the file.
    EXPECT_STREQ(first, "first");
}

// The debug messages of one lookup, in order, with G_MESSAGES_DEBUG set to
// domains (nullptr: unset).
std::vector<std::string> debug_messages(const std::string &path, const char *key,
                                        const char *domains = "yxpackage")
{
    if (domains)
        g_setenv("G_MESSAGES_DEBUG", domains, TRUE);
    else
        g_unsetenv("G_MESSAGES_DEBUG");
    std::vector<std::string> messages;
    const guint handler = g_log_set_handler(
        "yxpackage", G_LOG_LEVEL_DEBUG,
        [](const gchar *, GLogLevelFlags, const gchar *message, gpointer data) {
            static_cast<std::vector<std::string> *>(data)->push_back(message);
        },
        &messages);
    get_from(path, key);
    g_log_remove_handler("yxpackage", handler);
    g_unsetenv("G_MESSAGES_DEBUG");
    return messages;
}

// A debug message names the file read and says why a value is not had.
TEST(PackageConf, DebugMessagesNameTheFileAndTheReason)
{
    TempFile expands("APPNAME=$HOME\nGOOD=1\n");
    TempFile binary(std::string("APPNAME=x\n\0", 12));
    const std::string missing = fixture("no-such.conf");
    struct DebugCase {
        std::string path;
        const char *key;
        std::string reason;
    } cases[] = {
        {expands.path(), "GOOD", expands.path() + ": GOOD is \"1\""},
        {expands.path(), "APPNAME", expands.path() + ": the value of APPNAME needs expansion"},
        {expands.path(), "OTHER", expands.path() + ": no assignment to OTHER"},
        {missing, "APPNAME", "cannot read " + missing + ": No such file or directory"},
        {PACKAGE_FIXTURES, "APPNAME", "cannot read " PACKAGE_FIXTURES ": not a regular file"},
        {binary.path(), "APPNAME", "cannot read " + binary.path() + ": not text"},
    };
    for (const DebugCase &c : cases) {
        SCOPED_TRACE(c.reason);
        const std::vector<std::string> messages = debug_messages(c.path, c.key);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], "reading " + c.path + " (named by YX_PACKAGE_CONF)");
        EXPECT_EQ(messages[1].substr(0, c.reason.size()), c.reason);
    }
    if (geteuid() != 0) { // root reads any file
        TempFile unreadable("APPNAME=x\n");
        ASSERT_EQ(g_chmod(unreadable.path().c_str(), 0), 0);
        const std::vector<std::string> messages = debug_messages(unreadable.path(), "APPNAME");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].rfind("cannot read " + unreadable.path() + ": ", 0), 0u)
            << messages[1];
    }
    g_unsetenv("YX_PACKAGE_CONF");
    const std::vector<std::string> beside = debug_messages("", "APPNAME");
    ASSERT_FALSE(beside.empty());
    EXPECT_NE(beside[0].find("/package.conf (beside the running executable)"), std::string::npos)
        << beside[0];
}

// Only asked for: a test program of an application shows no debug lines of
// the lookup unless G_MESSAGES_DEBUG names the domain or all.
TEST(PackageConf, DebugMessagesOnlyWhenAskedFor)
{
    TempFile conf("APPNAME=app\n");
    const struct {
        const char *domains;
        std::size_t count;
    } cases[] = {
        {nullptr, 0},     {"", 0},    {"other", 0},           {"yxpackage-extra", 0},
        {"yxpackage", 2}, {"all", 2}, {"other yxpackage", 2}, {"other,yxpackage", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.domains ? c.domains : "(unset)");
        EXPECT_EQ(debug_messages(conf.path(), "APPNAME", c.domains).size(), c.count);
    }
}

TEST(PackageConf, ConcurrentLookups)
{
    // The environment is set before any thread starts, since changing it while other threads read
    // it is a race. For the same reason the threads call yx_package_get directly and not get_from,
    // which sets the variable.
    g_setenv("YX_PACKAGE_CONF", fixture("duplicates.conf").c_str(), TRUE);
    gchar *expected = nullptr;
    ASSERT_TRUE(yx_package_get("DUP", &expected));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                gchar *value = nullptr;
                // All 1600 lookups, 200 in each of 8 threads, must return the very pointer found
                // first; equal text at another address counts as wrong.
                if (!yx_package_get("DUP", &value) || value != expected)
                    ++wrong;
            }
        });
    // The threads use locals by reference, so they must be joined before the count is read and the
    // locals go away.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
