// Ear-clipping triangulator for Quorvex outlines; see earcut.h for the
// contract.
//
// How it works
// ------------
// The outline is kept as a circular doubly linked list of vertices, walked
// counter-clockwise (y-up). We repeatedly look for an "ear": a convex vertex
// whose triangle with its two neighbours contains no other reflex vertex of
// the ring. Each ear is emitted as a triangle and its tip unlinked, until
// only two vertices remain. A cut that leaves a neighbour flat (on a straight
// line between its own neighbours) or on top of the next vertex drops it at
// once, so the ring never keeps the straight runs that clipping makes.
//
// Large rings also keep their vertices in an array sorted along a z-order
// (Morton) curve over a 32768 x 32768 grid. The "is any vertex inside this
// triangle" test then only visits vertices in the grid cells of the
// triangle's bounding box: it starts at the key of the box's lower corner,
// and wherever the curve wanders out of the box for more than a few
// entries it jumps straight to the next key back inside.
//
// When a full lap finds no ear, the ring is not a clean simple polygon any
// more. If what is left winds clockwise (the second loop of a figure
// eight), we turn it round and start again. Otherwise we escalate; a job's
// `pass` says how far it has got:
//   pass 0: plain ear clipping;
//   pass 1: clipping again after dropping repeated and collinear vertices
//           (those of the input, and any that no cut was next to);
//   pass 2: clipping again after cutting off small local self-intersections
//           (an edge crossing the edge after next);
//   stuck in pass 2: drop any spikes and repeats the clipping left behind
//           and, if there were some, go back to pass 1; otherwise split the
//           ring in two along a valid diagonal and start both halves at
//           pass 0. If no valid diagonal exists the leftover is given up.
// Every step either removes a vertex, strictly shrinks a ring, moves to a
// later pass, or turns a ring round (at most once between two steps of the
// other kinds), so the work always terminates, whatever the geometry
// predicates say (even for nonsense input).
//
// Instead of recursing into sub-rings we keep an explicit job stack, so
// pathological input cannot overflow the call stack.

#include "earcut.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <type_traits>

namespace mapbox {
namespace {

// Above this many points we pay for the z-order index.
constexpr std::size_t kHashThreshold = 80;

// When scanning the z-order index, how many entries outside the box we step
// over one by one before jumping ahead to the next one inside it.
constexpr int kStepsBeforeJump = 16;

// Splitting a stuck ring (see splitAndQueue): the candidates each vertex
// gets in the first sweep, and the edge visits allowed per input point on
// top of a fixed allowance (a few tens of milliseconds' worth).
constexpr int kFirstSweepTries = 8;
constexpr std::size_t kSplitStepsPerPoint = 1024;
constexpr std::size_t kSplitStepsMin = std::size_t{1} << 25;

struct Node {
    Node(uint32_t index, double px, double py) : i(index), x(px), y(py) {}

    uint32_t i;  // index of the vertex in ring 0
    double x;
    double y;

    // Ring neighbours (circular, counter-clockwise).
    Node* prev = nullptr;
    Node* next = nullptr;

    // Key on the z-order curve, computed on first use (large rings only).
    uint32_t z = 0;
    bool hasZ = false;

    bool removed = false;  // unlinked from its ring
    uint64_t ticket = 0;   // latest place in the ear queue
};

// Twice the signed area of triangle (a, b, c): positive when a -> b -> c
// turns left (counter-clockwise in a y-up frame), zero when collinear.
double orient(const Node* a, const Node* b, const Node* c) {
    return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}

bool samePosition(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

int sign(double v) { return (v > 0) - (v < 0); }

// Whether point (px, py) lies inside or on the counter-clockwise triangle
// (a, b, c).
bool pointInTriangle(const Node* a, const Node* b, const Node* c, double px, double py) {
    return (b->x - a->x) * (py - a->y) - (b->y - a->y) * (px - a->x) >= 0 &&
           (c->x - b->x) * (py - b->y) - (c->y - b->y) * (px - b->x) >= 0 &&
           (a->x - c->x) * (py - c->y) - (a->y - c->y) * (px - c->x) >= 0;
}

// Whether vertex p keeps the convex corner b, between a and c, from being
// an ear: p is a reflex or flat vertex inside or on the triangle. In a simple
// ring, if any vertex is inside the triangle then some such vertex is, so
// these are the only ones to check. A copy of a's position does not block:
// the ring merely touches itself there.
bool blocksEar(const Node* a, const Node* b, const Node* c, const Node* p) {
    return p != a && p != b && p != c && !samePosition(p, a) &&
           pointInTriangle(a, b, c, p->x, p->y) && orient(p->prev, p, p->next) <= 0;
}

// For collinear p, q, r: whether q lies within the bounding box of p..r.
bool onSegment(const Node* p, const Node* q, const Node* r) {
    return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) &&
           q->y <= std::max(p->y, r->y) && q->y >= std::min(p->y, r->y);
}

// Whether segments p1-q1 and p2-q2 intersect, touching included.
bool segmentsIntersect(const Node* p1, const Node* q1, const Node* p2, const Node* q2) {
    const int o1 = sign(orient(p1, q1, p2));
    const int o2 = sign(orient(p1, q1, q2));
    const int o3 = sign(orient(p2, q2, p1));
    const int o4 = sign(orient(p2, q2, q1));

    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && onSegment(p1, p2, q1)) return true;
    if (o2 == 0 && onSegment(p1, q2, q1)) return true;
    if (o3 == 0 && onSegment(p2, p1, q2)) return true;
    if (o4 == 0 && onSegment(p2, q1, q2)) return true;
    return false;
}

// Whether segment a-b crosses any edge of a's ring that does not end in a
// or b. Adds the number of edges looked at to `steps`.
bool intersectsRing(const Node* a, const Node* b, std::size_t& steps) {
    const Node* p = a;
    do {
        ++steps;
        if (p->i != a->i && p->next->i != a->i && p->i != b->i && p->next->i != b->i &&
            segmentsIntersect(p, p->next, a, b)) {
            return true;
        }
        p = p->next;
    } while (p != a);
    return false;
}

// Whether the direction a -> b starts into the polygon's interior at a,
// i.e. lies inside the interior angle between a's two edges.
bool locallyInside(const Node* a, const Node* b) {
    if (orient(a->prev, a, a->next) > 0) {  // convex corner
        return orient(a, b, a->next) <= 0 && orient(a, a->prev, b) <= 0;
    }
    return orient(a, b, a->prev) > 0 || orient(a, a->next, b) > 0;  // reflex
}

// Whether the midpoint of a-b is inside the ring (even-odd ray cast).
// Adds the number of edges looked at to `steps`.
bool middleInside(const Node* a, const Node* b, std::size_t& steps) {
    const double px = (a->x + b->x) / 2;
    const double py = (a->y + b->y) / 2;
    bool inside = false;
    const Node* p = a;
    do {
        ++steps;
        const Node* q = p->next;
        if ((p->y > py) != (q->y > py) && q->y != p->y &&
            px < (q->x - p->x) * (py - p->y) / (q->y - p->y) + p->x) {
            inside = !inside;
        }
        p = q;
    } while (p != a);
    return inside;
}

// What the ends of a candidate diagonal a-b say about it.
enum class DiagonalEnds {
    Unusable,
    // Enters the interior at both ends and does not leave two sectors facing
    // each other across a collinear pair of edges.
    Ordinary,
    // Joins two copies of the same point where the ring touches itself at
    // two reflex corners: splitting there separates the two lobes.
    Touching,
};

DiagonalEnds checkDiagonalEnds(const Node* a, const Node* b) {
    if (a->i == b->i || a->next->i == b->i || a->prev->i == b->i) return DiagonalEnds::Unusable;
    if (samePosition(a, b) && orient(a->prev, a, a->next) < 0 && orient(b->prev, b, b->next) < 0) {
        return DiagonalEnds::Touching;
    }
    if (locallyInside(a, b) && locallyInside(b, a) &&
        (orient(a->prev, a, b->prev) != 0 || orient(a, b->prev, b) != 0)) {
        return DiagonalEnds::Ordinary;
    }
    return DiagonalEnds::Unusable;
}

// Whether a-b, with usable ends, may split the ring in two: it must not
// cross the ring, and an ordinary diagonal must run inside it. Adds the
// number of edges looked at to `steps`.
bool isValidDiagonal(const Node* a, const Node* b, DiagonalEnds ends, std::size_t& steps) {
    if (intersectsRing(a, b, steps)) return false;
    return ends == DiagonalEnds::Touching || middleInside(a, b, steps);
}

// Z-order keys interleave the bits of the grid coordinates: x on the even
// bits, y on the odd ones. Masking out one coordinate keeps its order, which
// is all the box tests below need.
constexpr uint32_t kXBits = 0x55555555u;
constexpr uint32_t kYBits = 0xAAAAAAAAu;

// Whether the cell with key `z` lies in the box whose lower and upper
// corner cells have keys `minZ` and `maxZ`.
bool keyInBox(uint32_t z, uint32_t minZ, uint32_t maxZ) {
    const uint32_t x = z & kXBits;
    const uint32_t y = z & kYBits;
    return x >= (minZ & kXBits) && x <= (maxZ & kXBits) && y >= (minZ & kYBits) &&
           y <= (maxZ & kYBits);
}

// The smallest key above `z` that lies in the box (minZ, maxZ), for a `z`
// between the two that lies outside the box.
//
// Walk the bits from the top. As long as z agrees with both corners the box
// is not split at this level. Where the box spans a 0/1 split of one
// coordinate, it falls into a lower half (with that coordinate's upper end
// pulled down to ...0111) and an upper half (lower end raised to ...1000):
// if z is in the lower half, the upper half's first key is a candidate and
// we narrow the search to the lower half; if z is in the upper half we
// narrow to it. Once z falls below the box in some coordinate, the box's
// current lower corner is the answer; once it falls above, the last
// candidate is.
uint32_t nextKeyInBox(uint32_t z, uint32_t minZ, uint32_t maxZ) {
    uint32_t candidate = maxZ;  // in the box and above z: a safe fallback
    // Above the highest bit where the corners differ, z agrees with both.
    int top = 31;
    while (top > 0 && !((minZ ^ maxZ) >> top & 1u)) --top;
    for (int bit = top; bit >= 0; --bit) {
        const uint32_t mask = 1u << bit;
        const uint32_t lowerSameCoord = (bit % 2 ? kYBits : kXBits) & (mask - 1);
        const bool zBit = z & mask;
        const bool minBit = minZ & mask;
        const bool maxBit = maxZ & mask;

        if (minBit == maxBit) {
            if (zBit == minBit) continue;  // no split here; z still agrees
            return zBit ? candidate : minZ;
        }
        // The box spans a split of this coordinate (minBit 0, maxBit 1).
        const uint32_t upperStart = (minZ | mask) & ~lowerSameCoord;
        if (zBit) {
            minZ = upperStart;
        } else {
            candidate = upperStart;
            maxZ = (maxZ & ~mask) | lowerSameCoord;
        }
    }
    return candidate;
}

class Triangulator {
public:
    std::vector<uint32_t> run(const Ring& ring);

private:
    struct Job {
        Node* start;
        int pass;
        // Whether a clockwise leftover may be turned round. Cleared by a
        // turn and set again by any progress, so a ring can never flip
        // back and forth.
        bool mayTurn;
    };

    // An entry in the ear queue; stale once the vertex is queued again.
    struct Candidate {
        Node* node;
        uint64_t ticket;
    };

    // A vertex in the z-order index, its position copied alongside so that
    // scanning the index stays within one array.
    struct IndexEntry {
        uint32_t z;
        double x;
        double y;
        Node* node;
    };

    Node* buildRing(const Ring& ring);
    void setUpHashing(const Ring& ring);

    void clipEars(const Job& job);
    void escalate(Node* ring, int pass, bool mayTurn);
    bool isEar(const Node* ear) const;
    bool isEarHashed(const Node* ear) const;
    Node* filterPoints(Node* start, Node* end = nullptr);
    Node* dropFlatAfterCut(Node* prev, std::size_t& dropped);
    Node* cureLocalIntersections(Node* start);
    void splitAndQueue(Node* start);
    Node* splitRing(Node* a, Node* b);
    static double twiceSignedArea(const Node* ring);
    static void reverseRing(Node* ring);

    uint32_t zOrder(double x, double y) const;
    void indexCurve(Node* start);
    void dropRemovedFromIndex();

    Node* newNode(uint32_t i, double x, double y) { return &nodes_.emplace_back(i, x, y); }
    static void unlink(Node* p);
    void enqueue(Node* p) {
        p->ticket = ++tickets_;
        queue_.push_back({p, p->ticket});
    }
    void emit(const Node* a, const Node* b, const Node* c) {
        triangles_.push_back(a->i);
        triangles_.push_back(b->i);
        triangles_.push_back(c->i);
    }

    std::deque<Node> nodes_;  // stable addresses while growing
    std::vector<uint32_t> triangles_;
    std::vector<Job> jobs_;

    std::vector<Candidate> queue_;  // ear candidates of the current job
    uint64_t tickets_ = 0;

    std::size_t filtered_ = 0;     // vertices dropped by filterPoints so far
    std::size_t splitSteps_ = 0;   // edge visits spent by splitAndQueue
    std::size_t splitBudget_ = 0;  // and the most it may spend

    // Z-order hashing; off when invSize_ == 0.
    double minX_ = 0;
    double minY_ = 0;
    double invSize_ = 0;
    std::vector<IndexEntry> zIndex_;  // the current job's vertices by key
    std::size_t zIndexDead_ = 0;      // entries since clipped away
};

std::vector<uint32_t> Triangulator::run(const Ring& ring) {
    if (ring.size() < 3 || ring.size() > std::numeric_limits<uint32_t>::max()) return {};
    for (const Point& p : ring) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return {};
    }

    Node* start = filterPoints(buildRing(ring));
    if (start->next == start->prev) return {};  // fewer than three usable points

    setUpHashing(ring);
    // Growing these as we go costs more than the clipping itself on smooth
    // outlines: a lap queues every vertex and each cut two more.
    triangles_.reserve(3 * (ring.size() - 2));
    queue_.reserve(3 * ring.size());
    if (invSize_ > 0) zIndex_.reserve(ring.size());
    splitBudget_ = kSplitStepsMin + kSplitStepsPerPoint * ring.size();

    jobs_.push_back({start, 0, true});
    while (!jobs_.empty()) {
        const Job job = jobs_.back();
        jobs_.pop_back();
        clipEars(job);
    }
    return std::move(triangles_);
}

// Links the ring's points counter-clockwise, reversing a clockwise input.
Node* Triangulator::buildRing(const Ring& ring) {
    const std::size_t n = ring.size();

    // Twice the signed area, taken relative to the first point to keep the
    // products small for outlines far from the origin.
    double twiceArea = 0;
    const Point& o = ring[0];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const Point& p = ring[k];
        const Point& q = ring[k + 1];
        twiceArea += (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0]);
    }

    Node* last = nullptr;
    auto append = [&](std::size_t k) {
        Node* p = newNode(static_cast<uint32_t>(k), ring[k][0], ring[k][1]);
        if (!last) {
            p->prev = p->next = p;
        } else {
            p->next = last->next;
            p->prev = last;
            last->next->prev = p;
            last->next = p;
        }
        last = p;
    };
    if (twiceArea >= 0) {
        for (std::size_t k = 0; k < n; ++k) append(k);
    } else {
        for (std::size_t k = n; k-- > 0;) append(k);
    }
    return last;
}

void Triangulator::setUpHashing(const Ring& ring) {
    if (ring.size() <= kHashThreshold) return;

    double maxX = ring[0][0];
    double maxY = ring[0][1];
    minX_ = maxX;
    minY_ = maxY;
    for (const Point& p : ring) {
        minX_ = std::min(minX_, p[0]);
        minY_ = std::min(minY_, p[1]);
        maxX = std::max(maxX, p[0]);
        maxY = std::max(maxY, p[1]);
    }
    // Map the bounding box onto 15-bit integer coordinates. A degenerate or
    // overflowing extent leaves hashing off; the plain ear test still works.
    const double size = std::max(maxX - minX_, maxY - minY_);
    const double inv = size > 0 ? 32767 / size : 0;
    invSize_ = std::isfinite(inv) ? inv : 0;
}

// Clips ears from the job's ring until it is used up, or hands it on to
// escalate() when a full lap finds none.
//
// Candidates are tested first in, first out. A lap queues every vertex of
// the ring; clipping an ear re-queues the two vertices that meet at the cut
// (once any it left flat are dropped) at the back, as theirs is the ear
// status that changes. Sending them to the back rather
// than testing them at once spreads the triangles out instead of fanning
// slivers round one vertex, and following the neighbours keeps the work
// local: a long band is zipped up from its end without walking the whole
// ring per triangle. Clipping can also turn a neighbour convex and so
// unblock an ear elsewhere, so when the queue runs dry we start another lap;
// a lap that clips nothing means we are stuck.
void Triangulator::clipEars(const Job& job) {
    const bool hashed = invSize_ > 0;
    if (hashed) indexCurve(job.start);

    queue_.clear();
    std::size_t head = 0;
    bool clippedSinceLap = true;
    bool clippedAny = false;
    Node* live = job.start;  // any vertex still in the ring

    while (live->prev != live->next) {
        if (head == queue_.size()) {
            if (!clippedSinceLap) {
                escalate(live, job.pass, job.mayTurn || clippedAny);
                return;
            }
            queue_.clear();
            head = 0;
            Node* p = live;
            do {
                enqueue(p);
                p = p->next;
            } while (p != live);
            clippedSinceLap = false;
        }

        const Candidate candidate = queue_[head++];
        Node* ear = candidate.node;
        if (ear->removed || ear->ticket != candidate.ticket) continue;  // stale entry

        if (hashed ? isEarHashed(ear) : isEar(ear)) {
            Node* prev = ear->prev;
            emit(prev, ear, ear->next);
            unlink(ear);
            std::size_t dropped = 1;
            prev = dropFlatAfterCut(prev, dropped);
            enqueue(prev);
            enqueue(prev->next);
            live = prev;
            clippedSinceLap = true;
            clippedAny = true;
            if (hashed && (zIndexDead_ += dropped) * 2 > zIndex_.size()) dropRemovedFromIndex();
        }
    }
}

// Moves a ring on to the next pass after a lap without ears.
void Triangulator::escalate(Node* ring, int pass, bool mayTurn) {
    // What is left winds clockwise, like the second loop of a figure eight
    // once the first is clipped: walked this way round its corners look
    // reflex and no ear can be found. Walk it the other way and start again.
    if (mayTurn && twiceSignedArea(ring) < 0) {
        reverseRing(ring);
        jobs_.push_back({ring, 0, false});
        return;
    }

    if (pass == 0) {
        jobs_.push_back({filterPoints(ring), 1, mayTurn});
    } else if (pass == 1) {
        jobs_.push_back({cureLocalIntersections(filterPoints(ring)), 2, mayTurn});
    } else {
        // Clipping in this pass can leave fresh spikes and repeats behind.
        // If dropping them changes the ring, the earlier passes get another
        // go; only a clean ring is split.
        const std::size_t filteredBefore = filtered_;
        Node* rest = filterPoints(ring);
        if (filtered_ != filteredBefore) {
            jobs_.push_back({rest, 1, true});
        } else {
            splitAndQueue(rest);
        }
    }
}

// Twice the signed area enclosed by the ring, positive when it winds
// counter-clockwise. Taken relative to one vertex to keep the products small.
double Triangulator::twiceSignedArea(const Node* ring) {
    double sum = 0;
    const Node* p = ring->next;
    do {
        const Node* q = p->next;
        sum += (p->x - ring->x) * (q->y - ring->y) - (p->y - ring->y) * (q->x - ring->x);
        p = p->next;
    } while (p != ring);
    return sum;
}

void Triangulator::reverseRing(Node* ring) {
    Node* p = ring;
    do {
        std::swap(p->prev, p->next);
        p = p->prev;  // the old next
    } while (p != ring);
}

// Ear test by scanning the whole ring (small rings).
bool Triangulator::isEar(const Node* ear) const {
    const Node* a = ear->prev;
    const Node* b = ear;
    const Node* c = ear->next;
    if (orient(a, b, c) <= 0) return false;  // reflex or flat: not an ear

    const double x0 = std::min({a->x, b->x, c->x});
    const double y0 = std::min({a->y, b->y, c->y});
    const double x1 = std::max({a->x, b->x, c->x});
    const double y1 = std::max({a->y, b->y, c->y});

    for (const Node* p = c->next; p != a; p = p->next) {
        if (p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1 && blocksEar(a, b, c, p)) {
            return false;
        }
    }
    return true;
}

// Ear test that only visits vertices in the grid cells of the triangle's
// bounding box (large rings).
bool Triangulator::isEarHashed(const Node* ear) const {
    const Node* a = ear->prev;
    const Node* b = ear;
    const Node* c = ear->next;
    if (orient(a, b, c) <= 0) return false;

    // A blocker is most often a close neighbour along the ring; a quick look
    // there spares a scan of the index for most non-ears.
    if (blocksEar(a, b, c, a->prev) || blocksEar(a, b, c, c->next) ||
        blocksEar(a, b, c, a->prev->prev) || blocksEar(a, b, c, c->next->next)) {
        return false;
    }

    const double x0 = std::min({a->x, b->x, c->x});
    const double y0 = std::min({a->y, b->y, c->y});
    const double x1 = std::max({a->x, b->x, c->x});
    const double y1 = std::max({a->y, b->y, c->y});
    const uint32_t minZ = zOrder(x0, y0);
    const uint32_t maxZ = zOrder(x1, y1);

    auto keyBelow = [](const IndexEntry& e, uint32_t key) { return e.z < key; };
    const auto end = zIndex_.end();
    auto it = std::lower_bound(zIndex_.begin(), end, minZ, keyBelow);
    int outside = 0;  // consecutive entries outside the box
    while (it != end && it->z <= maxZ) {
        if (!keyInBox(it->z, minZ, maxZ)) {
            // Short excursions are cheaper to step over; after a few
            // entries, skip to the curve's next key inside the box.
            if (++outside < kStepsBeforeJump) {
                ++it;
            } else {
                it = std::lower_bound(it + 1, end, nextKeyInBox(it->z, minZ, maxZ), keyBelow);
                outside = 0;
            }
            continue;
        }
        outside = 0;
        if (it->x >= x0 && it->x <= x1 && it->y >= y0 && it->y <= y1 && !it->node->removed &&
            blocksEar(a, b, c, it->node)) {
            return false;
        }
        ++it;
    }
    return true;
}

// Removes vertices that repeat their successor's position or sit on a
// straight line (or a zero-width spike) between their neighbours, from
// `start` round to `end`. Returns a vertex still in the ring.
Node* Triangulator::filterPoints(Node* start, Node* end) {
    if (!end) end = start;

    Node* p = start;
    bool again;
    do {
        again = false;
        if (samePosition(p, p->next) || orient(p->prev, p, p->next) == 0) {
            unlink(p);
            ++filtered_;
            p = end = p->prev;
            if (p == p->next) break;
            again = true;  // the previous vertex may have become removable
        } else {
            p = p->next;
        }
    } while (again || p != end);
    return end;
}

// Drops the vertices that cutting an ear left flat or repeated, as
// filterPoints would, but only where the ring changed: `prev` and prev->next
// have just become neighbours, so only their corners are new, and each drop
// in turn changes only the corners of the two vertices it joins. The cost is
// in proportion to what is dropped.
//
// This keeps combs and zigzags fast: once their teeth are clipped, the feet
// lie in one straight line along the back. Left in the ring, they are cut
// away one long thin ear at a time, fanning from the ends of the back, and
// the test of each such ear scans the whole strip: the time grows with the
// square of the number of teeth.
//
// Adds the number of vertices dropped to `dropped`. Returns the vertex before
// the cut that is still in the ring (`prev` or one before it).
Node* Triangulator::dropFlatAfterCut(Node* prev, std::size_t& dropped) {
    auto flat = [](const Node* p) {
        return samePosition(p, p->next) || orient(p->prev, p, p->next) == 0;
    };
    Node* p = prev;
    while (p->next != p->prev) {
        if (flat(p->next)) {
            unlink(p->next);
        } else if (flat(p)) {
            p = p->prev;
            unlink(p->next);
        } else {
            break;
        }
        ++filtered_;
        ++dropped;
    }
    return p;
}

// Where edge a-p crosses edge q-b (with q = p->next, b = q->next), the
// polygon has a small twist; emit triangle (a, p, b) and drop p and q.
Node* Triangulator::cureLocalIntersections(Node* start) {
    Node* p = start;
    do {
        Node* a = p->prev;
        Node* b = p->next->next;
        if (!samePosition(a, b) && segmentsIntersect(a, p, p->next, b) && locallyInside(a, b) &&
            locallyInside(b, a)) {
            emit(a, p, b);
            unlink(p);
            unlink(p->next);
            p = start = b;
        }
        p = p->next;
    } while (p != start);
    return filterPoints(p);
}

// Looks for a valid diagonal, splits the ring along it and queues both
// halves for a fresh start. Gives up on the ring if there is none, or if
// the search runs out of budget.
//
// The ends of a candidate are checked in constant time and rule out most
// pairs; each survivor costs up to two walks round the ring. A badly
// tangled ring can have a great many survivors that still fail, so a first
// sweep allows each vertex only a few of them, which is enough wherever some
// vertex has a valid diagonal to a near neighbour along the ring, and only
// a second sweep tries every pair. All splitting for one outline shares a
// budget of edge visits in proportion to its size: a tangle costs bounded
// time, at the price of leaving some of it untriangulated.
void Triangulator::splitAndQueue(Node* start) {
    for (int sweep = 0; sweep < 2; ++sweep) {
        Node* a = start;
        do {
            int tries = 0;
            for (Node* b = a->next->next; b != a->prev; b = b->next) {
                const DiagonalEnds ends = checkDiagonalEnds(a, b);
                if (ends == DiagonalEnds::Unusable) continue;
                if (splitSteps_ >= splitBudget_) return;
                if (isValidDiagonal(a, b, ends, splitSteps_)) {
                    Node* c = splitRing(a, b);
                    a = filterPoints(a, a->next);
                    c = filterPoints(c, c->next);
                    jobs_.push_back({a, 0, true});
                    jobs_.push_back({c, 0, true});
                    return;
                }
                if (sweep == 0 && ++tries == kFirstSweepTries) break;
            }
            a = a->next;
        } while (a != start);
    }
}

// Splits the ring along diagonal a-b. `a` stays in the ring a -> b -> ...;
// copies of a and b form the other ring, one of which is returned.
Node* Triangulator::splitRing(Node* a, Node* b) {
    Node* a2 = newNode(a->i, a->x, a->y);
    Node* b2 = newNode(b->i, b->x, b->y);
    Node* an = a->next;
    Node* bp = b->prev;

    a->next = b;
    b->prev = a;

    a2->next = an;
    an->prev = a2;

    b2->next = a2;
    a2->prev = b2;

    bp->next = b2;
    b2->prev = bp;

    return b2;
}

void Triangulator::unlink(Node* p) {
    p->removed = true;
    p->next->prev = p->prev;
    p->prev->next = p->next;
}

// Morton key: the bits of the 15-bit grid coordinates, interleaved.
uint32_t Triangulator::zOrder(double x, double y) const {
    auto grid = [this](double v, double origin) {
        const double g = (v - origin) * invSize_;
        return static_cast<uint32_t>(std::clamp(g, 0.0, 32767.0));
    };
    auto spread = [](uint32_t v) {  // abcd -> 0a0b0c0d
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    };
    return spread(grid(x, minX_)) | (spread(grid(y, minY_)) << 1);
}

// Builds the z-order index of the ring containing `start`.
void Triangulator::indexCurve(Node* start) {
    zIndex_.clear();
    zIndexDead_ = 0;
    Node* p = start;
    do {
        if (!p->hasZ) {
            p->z = zOrder(p->x, p->y);
            p->hasZ = true;
        }
        zIndex_.push_back({p->z, p->x, p->y, p});
        p = p->next;
    } while (p != start);

    std::sort(zIndex_.begin(), zIndex_.end(), [](const IndexEntry& l, const IndexEntry& r) {
        return l.z != r.z ? l.z < r.z : l.node->i < r.node->i;
    });
}

// Compacts the index once clipped vertices make up half of it.
void Triangulator::dropRemovedFromIndex() {
    zIndex_.erase(std::remove_if(zIndex_.begin(), zIndex_.end(),
                                 [](const IndexEntry& e) { return e.node->removed; }),
                  zIndex_.end());
    zIndexDead_ = 0;
}

std::vector<uint32_t> triangulateOutline(const Polygon& polygon) {
    if (polygon.empty()) return {};
    return Triangulator().run(polygon[0]);
}

}  // namespace

template <typename N>
std::vector<N> earcut(const Polygon& polygon) {
    std::vector<uint32_t> indices = triangulateOutline(polygon);
    if constexpr (std::is_same_v<N, uint32_t>) {
        return indices;
    } else {
        return std::vector<N>(indices.begin(), indices.end());
    }
}

template std::vector<uint32_t> earcut<uint32_t>(const Polygon& polygon);

}  // namespace mapbox
