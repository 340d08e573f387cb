// Finishing a mesh: the face across every side (RecalculateAdjacency) and the vertex
// normals (RecalculateNormals), in time linear in the mesh whatever its valence. Large
// meshes are shared out over oneTBB's worker threads; small ones, and every mesh when only
// one thread may work, are finished on the calling thread. The results are the same to the
// last bit either way.
#include <mudbox/mesh.h>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace mudbox {

namespace {

// A face whose corner indices all name existing vertices; any other face is left out of
// adjacency and normals.
template <unsigned Sides>
bool faceInRange(const unsigned int* corners, unsigned int vertexCount) {
    for (unsigned int c = 0; c < Sides; ++c)
        if (corners[c] >= vertexCount) return false;
    return true;
}

// Items in a block of work handed to one worker thread.
constexpr size_t kParallelGrain = 4096;

// The worker threads this call may use.
size_t workerCount() {
    return std::min<size_t>(std::max(1, tbb::this_task_arena::max_concurrency()),
                            tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

// Calls body(begin, end) over the blocks [0, grain), [grain, 2 * grain), ... of
// [0, count): spread over the worker threads when there are more than one of each, else
// once on the calling thread. Every block computes its own items only, so the result
// never depends on the number of threads.
template <class Body>
void forEachBlock(size_t workers, size_t count, size_t grain, const Body& body) {
    const size_t blocks = (count + grain - 1) / grain;
    if (blocks <= 1 || workers == 1) {
        if (count > 0) body(size_t(0), count);
        return;
    }
    tbb::parallel_for(size_t(0), blocks, [&](size_t block) { body(block * grain, std::min(count, (block + 1) * grain)); });
}

// The workers to finish a mesh with: all of them when there are enough corners to pay for
// handing them over, and enough vertices to give every worker its share of the work done
// vertex by vertex (a soup of one repeated triangle has not); else the calling thread.
size_t workersFor(size_t corners, size_t vertexCount) {
    return corners >= 16 * kParallelGrain && vertexCount >= kParallelGrain ? workerCount() : 1;
}

// A side a -> b with a != b of a face in range, as kept in the bucket of the vertex that
// settles it: the other vertex and the side's place in the adjacency array.
struct SideRecord {
    unsigned int other;
    unsigned int side;
};

// Working arrays of the finishing, kept by each thread that finishes meshes from one mesh
// to the next: a new mesh then finds them grown already, where fresh memory from the
// system would cost a page fault every 4 KiB.
struct FinishingArrays {
    std::vector<unsigned int> first, counts, corners, cornerFirst;
    std::vector<SideRecord> sides;
    std::vector<Vector> sums;
};

FinishingArrays& finishingArrays() {
    thread_local FinishingArrays arrays;
    return arrays;
}

// A counting sort of the items the faces give, by bucket: items[first[b]] to
// items[first[b + 1] - 1] are the items of bucket b, in face order. itemsOf(f, emit) calls
// emit(bucket, item) for each item of face f, at most itemsPerFace of them. Without
// `items`, only first is filled in. The faces are cut into runs, at most one per worker and
// each with its own counts, so that every run places its items after those of the runs
// before it: the buckets come out in face order however many runs there are. The counts
// cost a bucket array per run, so runs are only cut where the items outnumber the buckets
// enough to pay for them.
template <class Item, class ItemsOf>
void sortIntoBuckets(size_t workers, size_t bucketCount, unsigned int faceCount, size_t itemsPerFace, const ItemsOf& itemsOf,
                     std::vector<unsigned int>& first, std::vector<Item>* items) {
    const size_t itemCount = faceCount * itemsPerFace;
    const size_t byWork = itemCount / (4 * kParallelGrain), byMemory = 4 * itemCount / std::max<size_t>(1, bucketCount);
    const size_t runs = std::max<size_t>(1, std::min({workers, byWork, byMemory}));
    const size_t facesPerRun = (faceCount + runs - 1) / runs;
    std::vector<unsigned int>& counts = finishingArrays().counts;
    counts.resize(runs * bucketCount);
    // Calls body(count, bucket, item) for every item, count being the run's own for the
    // bucket; with `zero`, each run first zeroes its counts.
    const auto forEachRun = [&](auto&& body, bool zero) {
        const auto run = [&](size_t r) {
            const size_t end = std::min<size_t>(faceCount, (r + 1) * facesPerRun);
            unsigned int* count = counts.data() + r * bucketCount;
            if (zero) std::fill(count, count + bucketCount, 0u);
            for (size_t f = r * facesPerRun; f < end; ++f)
                itemsOf(f, [&](size_t bucket, const Item& item) { body(count[bucket], bucket, item); });
        };
        if (runs == 1)
            run(0);
        else
            tbb::parallel_for(size_t(0), runs, run);
    };

    forEachRun([&](unsigned int& count, size_t, const Item&) { ++count; }, true);
    // Each run's counts become where its items start within the bucket, and first where
    // each bucket starts: summed within blocks of buckets, then the blocks' offsets added.
    first.resize(bucketCount + 1);
    first[0] = 0;
    const size_t blockSize = 4 * kParallelGrain;
    std::vector<unsigned int> blockTotals((bucketCount + blockSize - 1) / blockSize + 1, 0);
    forEachBlock(workers, bucketCount, blockSize, [&](size_t begin, size_t end) {
        unsigned int inBlock = 0;
        for (size_t b = begin; b < end; ++b) {
            unsigned int inBucket = 0;
            for (size_t r = 0; r < runs; ++r) {
                unsigned int& count = counts[r * bucketCount + b];
                const unsigned int n = count;
                count = inBucket;
                inBucket += n;
            }
            inBlock += inBucket;
            first[b + 1] = inBlock;
        }
        blockTotals[begin / blockSize + 1] = inBlock;
    });
    for (size_t i = 1; i < blockTotals.size(); ++i) blockTotals[i] += blockTotals[i - 1];
    forEachBlock(workers, bucketCount, blockSize, [&](size_t begin, size_t end) {
        const unsigned int offset = blockTotals[begin / blockSize];
        for (size_t b = begin; b < end; ++b) first[b + 1] += offset;
    });
    if (!items) return;
    items->resize(first[bucketCount]);
    Item* placed = items->data();
    const unsigned int* start = first.data();
    forEachRun([&](unsigned int& next, size_t bucket, const Item& item) { placed[start[bucket] + next++] = item; },
               false);
}

// The corners of the faces in range, bucketed by vertex: with `place`, each corner as
// face * Sides + corner.
template <unsigned Sides>
void cornersByVertex(size_t workers, const unsigned int* indices, unsigned int faceCount, unsigned int vertexCount,
                     std::vector<unsigned int>& first, std::vector<unsigned int>* corners) {
    sortIntoBuckets<unsigned int>(workers, vertexCount, faceCount, Sides,
                                  [&](size_t f, auto&& emit) {
                                      const unsigned int* c = indices + f * Sides;
                                      if (!faceInRange<Sides>(c, vertexCount)) return;
                                      for (unsigned int k = 0; k < Sides; ++k)
                                          emit(c[k], static_cast<unsigned int>(f * Sides + k));
                                  },
                                  first, corners);
}

constexpr int kNoFace = std::numeric_limits<int>::max();

// The two lowest faces, in face order, of the sides between the same two vertices in one
// direction; kNoFace where there are fewer.
using LowestFaces = std::array<int, 2>;

inline void noteFace(LowestFaces& lowest, int face) {
    if (face < lowest[0]) {
        lowest[1] = lowest[0];
        lowest[0] = face;
    } else if (face != lowest[0] && face < lowest[1]) {
        lowest[1] = face;
    }
}

// A side meets the first face, in face order, other than its own, that holds it the other
// way round: which face comes first, or where a face's corners start, never opens a side
// that another face closes.
inline int neighbourOf(int face, const LowestFaces& otherWay) {
    const int neighbour = otherWay[0] != face ? otherWay[0] : otherWay[1];
    return neighbour == kNoFace ? -1 : neighbour;
}

// The lowest faces, by direction, of the sides between one vertex and each of its
// neighbours, looked up by the neighbour's index: no search. Grown to the vertex count
// when first needed, and left as it was found after each vertex, so that it is filled
// once per thread.
class LowestFacesByNeighbour {
public:
    void prepare(size_t vertexCount) {
        if (m_faces.size() < vertexCount) m_faces.resize(vertexCount, kNone);
    }
    LowestFaces& lowest(unsigned int other, bool leaves) { return m_faces[other][leaves]; }
    void clear(unsigned int other) { m_faces[other] = kNone; }

private:
    static constexpr std::array<LowestFaces, 2> kNone{{{kNoFace, kNoFace}, {kNoFace, kNoFace}}};
    std::vector<std::array<LowestFaces, 2>> m_faces;  // [0] the faces entering the vertex, [1] leaving it
};

template <unsigned Sides>
void findNeighbours(const unsigned int* indices, unsigned int faceCount, unsigned int vertexCount, int* adjacency) {
    // Every side a -> b with a != b is settled at one of its two vertices, among the sides
    // between the same two vertices, found in that vertex's buckets: one of the sides
    // leaving it, one of those entering it. Linear time whatever the valence. On one
    // thread the lower vertex settles. Shared out, each vertex is settled apart from the
    // others and the vertex with fewer corners settles (the lower one on a tie), so that a
    // fan's centre leaves its spokes to the rim and holds up no worker.
    FinishingArrays& arrays = finishingArrays();
    const size_t workers = workersFor(size_t(faceCount) * Sides, vertexCount);
    // Open until settled: sides with both corners equal and faces out of range stay so.
    forEachBlock(workers, size_t(faceCount) * Sides, 4 * kParallelGrain,
                 [&](size_t begin, size_t end) { std::fill(adjacency + begin, adjacency + end, -1); });
    const unsigned int* cornerFirst = nullptr;
    if (workers > 1) {
        cornersByVertex<Sides>(workers, indices, faceCount, vertexCount, arrays.cornerFirst, nullptr);
        cornerFirst = arrays.cornerFirst.data();
    }
    const auto settler = [cornerFirst](unsigned int a, unsigned int b) {
        if (cornerFirst) {
            const unsigned int countA = cornerFirst[a + 1] - cornerFirst[a], countB = cornerFirst[b + 1] - cornerFirst[b];
            if (countA != countB) return countA < countB ? a : b;
        }
        return std::min(a, b);
    };
    sortIntoBuckets<SideRecord>(workers, 2 * size_t(vertexCount), faceCount, Sides,
                                [&](size_t f, auto&& emit) {
                                    const unsigned int* c = indices + f * Sides;
                                    if (!faceInRange<Sides>(c, vertexCount)) return;
                                    for (unsigned int k = 0; k < Sides; ++k) {
                                        const unsigned int a = c[k], b = c[(k + 1) % Sides];
                                        if (a == b) continue;
                                        const unsigned int m = settler(a, b);
                                        const bool leaves = m == a;
                                        emit(2 * size_t(m) + !leaves,
                                             SideRecord{leaves ? b : a, static_cast<unsigned int>(f * Sides + k)});
                                    }
                                },
                                arrays.first, &arrays.sides);

    const unsigned int* first = arrays.first.data();
    const SideRecord* sides = arrays.sides.data();
    const auto faceOf = [](const SideRecord& side) { return static_cast<int>(side.side / Sides); };
    // A side's neighbour: the lowest face but its own among the sides the other way round
    // between the same two vertices.
    const auto settle = [&](const SideRecord& side, const SideRecord* otherWay, const SideRecord* otherWayEnd) {
        const int own = faceOf(side);
        int neighbour = kNoFace;
        for (const SideRecord* o = otherWay; o != otherWayEnd; ++o)
            if (o->other == side.other && faceOf(*o) != own) neighbour = std::min(neighbour, faceOf(*o));
        adjacency[side.side] = neighbour == kNoFace ? -1 : neighbour;
    };
    constexpr size_t kFewSides = 16;
    forEachBlock(workers, vertexCount, kParallelGrain / 4, [&](size_t begin, size_t end) {
        thread_local LowestFacesByNeighbour many;  // kept by each worker, like the working arrays
        for (size_t m = begin; m < end; ++m) {
            const SideRecord* leaving = sides + first[2 * m];
            const SideRecord* entering = sides + first[2 * m + 1];
            const SideRecord* last = sides + first[2 * m + 2];
            if (size_t(entering - leaving) <= kFewSides && size_t(last - entering) <= kFewSides) {
                // Few sides, as at most vertices: compared directly.
                for (const SideRecord* s = leaving; s != entering; ++s) settle(*s, entering, last);
                for (const SideRecord* s = entering; s != last; ++s) settle(*s, leaving, entering);
                continue;
            }
            many.prepare(vertexCount);
            for (const SideRecord* s = leaving; s != last; ++s)
                noteFace(many.lowest(s->other, s < entering), faceOf(*s));
            for (const SideRecord* s = leaving; s != last; ++s)
                adjacency[s->side] = neighbourOf(faceOf(*s), many.lowest(s->other, s >= entering));
            for (const SideRecord* s = leaving; s != last; ++s) many.clear(s->other);
        }
    });
}

// Twice the face's area, along its normal (the diagonals' cross product for a quad).
template <unsigned Sides>
inline Vector areaVector(const unsigned int* c, const Vector* positions) {
    if (Sides == 4) return (positions[c[2]] - positions[c[0]]) & (positions[c[3]] - positions[c[1]]);
    return (positions[c[1]] - positions[c[0]]) & (positions[c[2]] - positions[c[0]]);
}

// A unit normal's component as the host keeps it: times 32767, rounded to nearest (halves
// away from zero), within +-32767; 0 for a component that is not finite.
inline int16_t packComponent(float value) {
    if (!std::isfinite(value)) return 0;
    const float scaled = value * 32767.0f;
    if (!(std::fabs(scaled) < 32767.0f)) return scaled > 0.0f ? 32767 : -32767;
    // |scaled| + 0.5 is exact in double, so truncating it rounds as std::round does,
    // without a call into the maths library for every component. The sign is put back
    // without a branch: the components' signs follow no pattern a branch could predict.
    const auto magnitude = static_cast<int>(std::fabs(double(scaled)) + 0.5);
    const int negative = scaled < 0.0f;
    return static_cast<int16_t>((magnitude ^ -negative) + negative);
}

inline PackedNormal packNormal(const Vector& sum) {
    const Vector n = sum.Normalized();
    return PackedNormal{packComponent(n.x), packComponent(n.y), packComponent(n.z)};
}

// Each vertex sums the area vectors of its faces in face order, leaving out any that is
// not finite.
template <unsigned Sides>
void findNormals(const unsigned int* indices, unsigned int faceCount, const Vector* positions,
                 unsigned int vertexCount, PackedNormal* normals) {
    std::vector<Vector>& sums = finishingArrays().sums;
    const size_t workers = workersFor(size_t(faceCount) * Sides, vertexCount);
    if (workers == 1) {
        // One pass over the faces adds in face order already.
        sums.assign(vertexCount, Vector(0.0f, 0.0f, 0.0f));
        Vector* sum = sums.data();
        for (size_t f = 0; f < faceCount; ++f) {
            const unsigned int* c = indices + f * Sides;
            if (!faceInRange<Sides>(c, vertexCount)) continue;
            const Vector area = areaVector<Sides>(c, positions);
            if (!area.IsFinite()) continue;
            for (unsigned int k = 0; k < Sides; ++k) sum[c[k]] += area;
        }
        for (size_t v = 0; v < vertexCount; ++v) normals[v] = packNormal(sum[v]);
        return;
    }
    // Shared out: the faces' areas first, then each vertex gathers its own through its
    // corners, listed in face order, so every vertex adds as the single pass would.
    sums.resize(faceCount);
    Vector* areas = sums.data();
    forEachBlock(workers, faceCount, kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            const unsigned int* c = indices + f * Sides;
            if (faceInRange<Sides>(c, vertexCount)) areas[f] = areaVector<Sides>(c, positions);
        }
    });
    FinishingArrays& arrays = finishingArrays();
    cornersByVertex<Sides>(workers, indices, faceCount, vertexCount, arrays.first, &arrays.corners);
    const unsigned int* first = arrays.first.data();
    const unsigned int* corners = arrays.corners.data();
    forEachBlock(workers, vertexCount, kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            Vector sum(0.0f, 0.0f, 0.0f);
            for (size_t i = first[v]; i < first[v + 1]; ++i) {
                const Vector& area = areas[corners[i] / Sides];
                if (area.IsFinite()) sum += area;
            }
            normals[v] = packNormal(sum);
        }
    });
}

}  // namespace

void Topology::RecalculateAdjacency(bool, bool) {
    if (SideCount() == 4)
        findNeighbours<4>(m_aIndices.data(), m_iFaceCount, VertexCount(), m_aAdjacency.data());
    else
        findNeighbours<3>(m_aIndices.data(), m_iFaceCount, VertexCount(), m_aAdjacency.data());
}

void Topology::RecalculateNormals(int) {
    if (SideCount() == 4)
        findNormals<4>(m_aIndices.data(), m_iFaceCount, m_aPositions.data(), VertexCount(), m_aNormals.data());
    else
        findNormals<3>(m_aIndices.data(), m_iFaceCount, m_aPositions.data(), VertexCount(), m_aNormals.data());
}

}  // namespace mudbox
