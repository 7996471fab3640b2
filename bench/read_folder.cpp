// The floor of reading an inbox: every regular file of a folder, by the names its listing gives
// in sorted order, opened, read whole and closed, and nothing else done with it. corvo-read does
// this much and more for each file. Usage: read_folder FOLDER (prints the bytes read).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_folder FOLDER\n");
        return 2;
    }
    DIR* folder = opendir(argv[1]);
    if (folder == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    std::array<char, 16384> block;
    unsigned long long total = 0;
    for (const std::string& name : names) {
        const int fd = openat(dirfd(folder), name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (;;) {
            const ssize_t count = read(fd, block.data(), block.size());
            if (count <= 0) break;
            total += static_cast<unsigned long long>(count);
            if (static_cast<std::size_t>(count) < block.size()) break;
        }
        close(fd);
    }
    closedir(folder);
    std::printf("%llu\n", total);
    return 0;
}
