// The guard of the memory that RaziVadov's volume work takes.
//
// An action may raise the resident size of the process by at most B, the memory the process
// can have when the action starts (availableMemory(), or the budget a test sets). The guard
// holds that by measuring the work as it runs rather than predicting it from the sources:
// - each mesh-to-volume conversion is handed the guard's interrupter, which reads the
//   resident size (at most about once a millisecond, one thread at a time) and stops the
//   conversion as soon as the growth passes B, or as soon as the conversion's last phases,
//   counted from what it holds then, would pass it;
// - before each step that cannot be stopped midway (copying a source's points, a Boolean, a
//   grid copy, meshing a grid, building the new host mesh) the action asks fits() with that
//   step's need, counted from what is known exactly by then (the points, the real grids, the
//   mesher's polygons).
// Once it has refused, the guard refuses everything after; the action frees what it holds,
// changes nothing in the scene and says "Not enough memory to process at this density.".
// The needs are bounds measured with bench/bench_razivadov_memory.cpp (bench/README.md).
#pragma once

// Qt's keyword macros break names of the volume library (see razivadov.h).
#undef foreach
#pragma push_macro("emit")
#undef emit
#include <openvdb/openvdb.h>
#include <openvdb/util/NullInterrupter.h>
#pragma pop_macro("emit")

#include <atomic>
#include <chrono>
#include <cstddef>

class VolumeMemoryGuard {
public:
    // Takes the resident size now as the start and B as the memory the process can have now.
    VolumeMemoryGuard();
    // After a refusal, hands what the work freed back to the system.
    ~VolumeMemoryGuard();
    VolumeMemoryGuard(const VolumeMemoryGuard&) = delete;
    VolumeMemoryGuard& operator=(const VolumeMemoryGuard&) = delete;

    // Whether `bytes` more fit beside the growth so far; once not, the guard has refused.
    bool fits(double bytes);
    bool refused() const { return m_refused.load(std::memory_order_relaxed); }
    // Refuses from now on (the memory ran out all the same).
    void refuse() { m_refused.store(true, std::memory_order_relaxed); }
    // The interrupter of one mesh-to-volume conversion, which starts now (thread-safe; one
    // conversion at a time).
    openvdb::util::NullInterrupter& startConversion();
    // The growth of the resident size since the guard began, in bytes, read now.
    double growth() const;
    double budget() const { return m_budget; }

    // The least a conversion takes, in bytes, for work that could not fit at all and is
    // refused before it starts: its points, and the leaves of 8³ voxels that its largest
    // triangle (of that many square voxels) passes through.
    static double leastConversionNeed(size_t vertexCount, double largestTriangleVoxels);
    // What the steps that cannot be stopped midway take at most, in bytes.
    static double pointsNeed(size_t vertexCount);
    static double booleanNeed(const openvdb::FloatGrid& a, const openvdb::FloatGrid& b);
    static double copyNeed(const openvdb::FloatGrid& grid);
    static double meshingNeed(const openvdb::FloatGrid& grid);
    static double hostMeshNeed(size_t points, size_t quads);

    // The bytes the process can still take: the memory available on the machine or, when
    // the process's address space is limited, what is left of it, whichever is smaller;
    // the budget instead while one is set.
    static double availableMemory();
    // Sets that budget, in bytes; negative: none (tests, the memory benchmark).
    static void setBudget(double bytes);
    // The resident size of the process, in bytes.
    static double residentSize();

private:
    class Interrupter : public openvdb::util::NullInterrupter {
    public:
        explicit Interrupter(VolumeMemoryGuard& guard) : m_guard(guard) {}
        bool wasInterrupted(int percent = -1) override;

    private:
        VolumeMemoryGuard& m_guard;
        std::atomic<std::chrono::steady_clock::rep> m_lastRead{0};
    };

    double m_start;
    double m_budget;
    double m_conversionStart = 0.0;  // the growth when the conversion began
    std::atomic<bool> m_refused{false};
    Interrupter m_interrupter{*this};
};
