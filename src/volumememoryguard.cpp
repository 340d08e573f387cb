#include "volumememoryguard.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

constexpr double kMegabyte = 1048576.0;

// A budget set in place of the process's own; negative: none.
double sBudget = -1.0;

// A number read from a line "Key: value ..." of a file under /proc; negative when there is
// no such line.
double procValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::strtod(line.c_str() + key.size() + 1, nullptr);
    return -1.0;
}

// What a conversion can still add, as a share of the growth so far, in the phase the volume
// library reports to its interrupter (percent done; none while voxelizing). While the
// polygons are voxelized, each worker thread into trees of its own, the growth is checked
// apart (wasInterrupted): those trees are then merged into the grid's, which may take as
// much again where they are mostly internal nodes (parts far apart, each in nodes of its
// own). Up to 94 the band is widened to
// its full width, which raised the growth by at most a fifth (in bench_razivadov_memory's
// cases); at 94 the distances are renormalised through a buffer of one float per voxel of
// every leaf, half of what the distances and the closest-polygon indices held before (those
// indices are freed first, but stay with the allocator). From 99 on the band is only trimmed.
double phaseShare(int percent) {
    if (percent < 0 || percent >= 99) return 0.0;
    return percent < 94 ? 0.25 : 0.5;
}

constexpr auto kReadInterval = std::chrono::milliseconds(1);

}  // namespace

VolumeMemoryGuard::VolumeMemoryGuard() : m_start(residentSize()), m_budget(availableMemory()) {}

VolumeMemoryGuard::~VolumeMemoryGuard() {
    // What the refused work freed would otherwise stay with the allocator, resident.
    if (refused()) malloc_trim(0);
}

openvdb::util::NullInterrupter& VolumeMemoryGuard::startConversion() {
    m_conversionStart = growth();
    return m_interrupter;
}

double VolumeMemoryGuard::growth() const { return std::max(0.0, residentSize() - m_start); }

bool VolumeMemoryGuard::fits(double bytes) {
    if (refused()) return false;
    if (growth() + bytes <= m_budget) return true;
    m_refused.store(true, std::memory_order_relaxed);
    return false;
}

bool VolumeMemoryGuard::Interrupter::wasInterrupted(int percent) {
    if (m_guard.refused()) return true;
    // The voxelization asks for every polygon, from every worker thread: the first to ask
    // when a millisecond has passed reads the resident size, the others go on. The phases
    // after it are reported from the calling thread alone, a few times in all: each is read.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (percent < 0) {
        auto last = m_lastRead.load(std::memory_order_relaxed);
        if (now - last < std::chrono::duration_cast<std::chrono::steady_clock::duration>(kReadInterval).count() ||
            !m_lastRead.compare_exchange_strong(last, now, std::memory_order_relaxed))
            return false;
    }
    const double growth = m_guard.growth();
    const double still = percent < 0 ? std::max(0.0, growth - m_guard.m_conversionStart) : phaseShare(percent) * growth;
    if (growth + still > m_guard.m_budget) m_guard.m_refused.store(true, std::memory_order_relaxed);
    return m_guard.refused();
}

double VolumeMemoryGuard::pointsNeed(size_t vertexCount) { return double(vertexCount) * sizeof(openvdb::Vec3s); }

// A flat piece cuts a leaf's cube of 8 voxels a side in at most 8² √2 square voxels, so a
// triangle passes through at least its area over that many leaves; while it is voxelized each
// of them holds a distance and a closest-polygon index for every one of its 512 voxels.
double VolumeMemoryGuard::leastConversionNeed(size_t vertexCount, double largestTriangleVoxels) {
    constexpr double kLeafSection = 64.0 * 1.4142135623730951;
    constexpr double kLeafBytes = 512.0 * (sizeof(float) + sizeof(openvdb::Int32));
    return pointsNeed(vertexCount) + std::floor(largestTriangleVoxels / kLeafSection) * kLeafBytes;
}

// A Boolean works in place, taking the second grid's nodes into the first: in
// bench_razivadov_memory's cases it raised the resident size by less than 1 % of the two grids.
double VolumeMemoryGuard::booleanNeed(const openvdb::FloatGrid& a, const openvdb::FloatGrid& b) {
    return 0.05 * double(a.memUsage() + b.memUsage()) + kMegabyte;
}

double VolumeMemoryGuard::copyNeed(const openvdb::FloatGrid& grid) { return 1.1 * double(grid.memUsage()) + kMegabyte; }

// The mesher's masks and tables for each leaf, and for each voxel in the band the points and
// quads of the surface through it (about one of each for every three to six voxels) with the
// pools they are gathered in.
double VolumeMemoryGuard::meshingNeed(const openvdb::FloatGrid& grid) {
    return 16.0 * double(grid.activeVoxelCount()) + 1024.0 * double(grid.tree().leafCount()) + kMegabyte;
}

// The host mesh: positions, normals and flags per vertex; corners, adjacency and flags per
// face; and the tables that finishing it fills.
double VolumeMemoryGuard::hostMeshNeed(size_t points, size_t quads) {
    return 48.0 * double(points) + 160.0 * double(quads) + kMegabyte;
}

double VolumeMemoryGuard::availableMemory() {
    if (sBudget >= 0.0) return sBudget;
    double available = std::numeric_limits<double>::infinity();
    const double machine = procValue("/proc/meminfo", "MemAvailable");
    if (machine >= 0.0) available = machine * 1024.0;
    // Under an address-space limit, what the process has mapped already is not there to take.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const double mapped = std::max(0.0, procValue("/proc/self/status", "VmSize") * 1024.0);
        available = std::min(available, std::max(0.0, double(limit.rlim_cur) - mapped));
    }
    return available;
}

void VolumeMemoryGuard::setBudget(double bytes) { sBudget = bytes; }

double VolumeMemoryGuard::residentSize() {
    // The second number of /proc/self/statm: resident pages.
    static const double pageSize = double(sysconf(_SC_PAGESIZE));
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0.0;
    char text[128];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0) return 0.0;
    text[length] = '\0';
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    return pageSize * double(std::strtoull(end, nullptr, 10));
}
