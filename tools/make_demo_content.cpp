// Writes the demo levels (catalogue, songs, covers), the blade catalogue, and the content
// server's files under server/, into the folder given.
//   make_demo_content <output folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo/DemoContent.h"
#include "tools/demo/ServerContent.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    std::vector<std::filesystem::path> written;
    if (!demo::WriteDemoContent(argv[1], &error, &written) || !demo::WriteServerContent(argv[1], &error, &written)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const auto& path : written) std::printf("%s\n", path.string().c_str());
    return 0;
}
