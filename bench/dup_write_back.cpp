// The save of the duplicate database after a run, written back whole against only its changed pages: a full
// database of dupRecsK 1024 (4 MB of keys, 8 MB of identities) in DIR, then for each batch of new keys, taking
// turns between the two, the open, the batch and the save are timed and the bytes written counted
// (/proc/self/io: wchar, and write_bytes, what reached the page cache as dirty pages to write).
//   tolvo-bench-dup-write-back DIR [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/run/logging.h"
#include "tosser/dupe/dupe_database.h"

namespace {

struct Io {
    unsigned long long wchar = 0, writeBytes = 0;
};

Io readIo() {
    Io io;
    std::ifstream in("/proc/self/io");
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value) {
        if (name == "wchar:") io.wchar = value;
        if (name == "write_bytes:") io.writeBytes = value;
    }
    return io;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Sample {
    double open = 0, save = 0;
    unsigned long long wchar = 0, writeBytes = 0;
};

constexpr unsigned kSizeK = 1024;

Sample runOnce(const std::string& path, DupWriteBack writeBack, size_t keys, std::mt19937& random) {
    Sample s;
    DupDatabase db;
    const auto t0 = std::chrono::steady_clock::now();
    if (!db.open(path, kSizeK, DupIdentities::kept, writeBack)) std::exit(2);
    const auto t1 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < keys; ++i) {
        const uint32_t key = random() | 1;
        (void)db.checkAndAdd(key, static_cast<uint8_t>(key >> 24), uint64_t{key} * 0x9E3779B97F4A7C15u);
    }
    db.snapshot();
    const Io before = readIo();
    const auto t2 = std::chrono::steady_clock::now();
    if (!db.save()) std::exit(3);
    const auto t3 = std::chrono::steady_clock::now();
    const Io after = readIo();
    s.open = seconds(t1 - t0);
    s.save = seconds(t3 - t2);
    s.wchar = after.wchar - before.wchar;
    s.writeBytes = after.writeBytes - before.writeBytes;
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvo-bench-dup-write-back DIR [repeats]\n");
        return 1;
    }
    configureLog({});
    const std::string path = std::string(argv[1]) + "/tolvo32.dup";
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    std::mt19937 random(20270104);
    runOnce(path, DupWriteBack::wholeFiles, size_t{kSizeK} * 4 * 256, random);  // every slot taken
    std::printf("| new keys | write-back | open s | save s, median (range) | bytes written (wchar) | write_bytes |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (size_t keys : {size_t{0}, size_t{10}, size_t{100}, size_t{1000}, size_t{10000}, size_t{100000}}) {
        std::vector<Sample> samples[2];
        for (int r = 0; r < repeats; ++r)
            for (int mode = 0; mode < 2; ++mode)
                samples[mode].push_back(
                    runOnce(path, mode == 0 ? DupWriteBack::wholeFiles : DupWriteBack::changedPages, keys, random));
        for (int mode = 0; mode < 2; ++mode) {
            std::vector<double> open, save, wchar, writeBytes;
            for (const Sample& s : samples[mode]) {
                open.push_back(s.open);
                save.push_back(s.save);
                wchar.push_back(static_cast<double>(s.wchar));
                writeBytes.push_back(static_cast<double>(s.writeBytes));
            }
            std::printf("| %zu | %s | %.4f | %.4f (%.4f-%.4f) | %.0f | %.0f |\n", keys,
                        mode == 0 ? "whole" : "changed pages", median(open), median(save),
                        *std::min_element(save.begin(), save.end()), *std::max_element(save.begin(), save.end()),
                        median(wchar), median(writeBytes));
        }
    }
    return 0;
}
