// libFuzzer target: the settings store opening a damaged file.
//
// A store file is outside input (the platform side may write it, a disk may damage it).
// Random bytes are rarely a database at all, so the input is read as a list of damages
// to a real store file: each 3 bytes are (page offset high, page offset low, xor mask),
// with the offset scaled over the file. The store must open the result, or move it aside
// and start a fresh one, without crashing, and answer reads and writes either way.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace {

std::string g_dir;
std::string g_pristine;
long g_sink = 0;  // keeps the reads from being optimised away

void makePristine() {
    // tmpfs when there is one: the store syncs every write, and damaged files are moved
    // aside and replaced by fresh ones.
    std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/store-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    g_dir = tmpl;
    std::string path = g_dir + "/pristine.sqlite";
    auto& s = eng::SettingsStore::shared();
    s.open(path);
    for (int i = 0; i < 40; ++i) {
        s.setBool("flag" + std::to_string(i), i % 2);
        s.setInteger("count" + std::to_string(i), i * 1000 - 7);
        s.setString("text" + std::to_string(i), std::string(size_t(i) * 37, char('a' + i % 26)));
    }
    s.close();
    std::ifstream in(path, std::ios::binary);
    g_pristine.assign(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_pristine.empty()) makePristine();
    std::string damaged = g_pristine;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        size_t at = (size_t(data[i]) << 8 | data[i + 1]) * damaged.size() / 65536;
        damaged[at] = char(damaged[at] ^ data[i + 2]);
    }
    if (size % 3 == 1) damaged.resize(damaged.size() * data[size - 1] / 256);  // also truncate
    std::string path = g_dir + "/case.sqlite";
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    auto& s = eng::SettingsStore::shared();
    s.open(path);
    for (int i = 0; i < 40; i += 7) {
        g_sink += s.getBool("flag" + std::to_string(i), false);
        g_sink += s.getInteger("count" + std::to_string(i), 0);
        g_sink += int(s.getString("text" + std::to_string(i), "").size());
        g_sink += s.getInteger("text" + std::to_string(i), 0);
    }
    s.setInteger("count0", 1);  // a write to a damaged file fails softly too
    s.close();
    eng::Log::clear();
    return 0;
}
