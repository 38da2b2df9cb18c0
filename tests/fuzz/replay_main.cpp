// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Runs a fuzz target over inputs without the fuzzing engine: every file
// named on the command line, and every file in every folder named there, in
// name order. For the corpus replay of ordinary builds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <glib.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace
{

std::vector<std::string> inputs_of(const char *path)
{
    if (!g_file_test(path, G_FILE_TEST_IS_DIR))
        return {path};
    std::vector<std::string> files;
    GDir *dir = g_dir_open(path, 0, nullptr);
    while (const gchar *name = dir != nullptr ? g_dir_read_name(dir) : nullptr) {
        g_autofree gchar *file = g_build_filename(path, name, nullptr);
        if (g_file_test(file, G_FILE_TEST_IS_REGULAR))
            files.emplace_back(file);
    }
    if (dir != nullptr)
        g_dir_close(dir);
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::string &file : inputs_of(argv[i])) {
            g_autofree gchar *data = nullptr;
            gsize size = 0;
            g_autoptr(GError) error = nullptr;
            if (!g_file_get_contents(file.c_str(), &data, &size, &error)) {
                std::fprintf(stderr, "%s\n", error->message);
                return 1;
            }
            std::fprintf(stderr, "replaying %s\n", file.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(data), size);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return count > 0 ? 0 : 1;
}
