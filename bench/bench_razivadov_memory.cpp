// What RaziVadov's actions really take in memory, and whether the memory guard
// (src/volumememoryguard.h) keeps its contract: with B the memory the process can have
// (the budget given, or the machine's available memory), every action completes or is
// refused with "Not enough memory to process at this density." leaving the scene and the
// history as they were; its peak resident growth stays within B and a slack of 5 % of B
// (at least 16 MiB); and it is never refused when its growth unrefused is 100 MiB or more
// and at most half of B. For DoviDuvi, the three Booleans, and ZuvaRoz's cut and split, on
// shapes of every kind (smooth shapes large against a voxel, coarse ones with faces far
// larger than a voxel, finely divided ones with faces far smaller, swarms of separate parts
// smaller than a voxel block, a tetrahedron of four large triangles).
//
// Each run takes a child process of its own (fork), so that no run inherits the freed but
// still mapped memory of another. The child builds its scene and the RaziVadov window on
// the calling thread alone (what the scene's making frees then lies in the main heap, which
// malloc_trim gives back before the click; freed on worker threads it would stay in their
// heaps, where the action reuses it unseen), resets the kernel's high-water mark of its
// resident size (/proc/self/clear_refs), reads it (getrusage: ru_maxrss), clicks the
// action's button and reads it again: the peak growth is the difference, the scene's own
// meshes being resident already. The result stays in the scene, as it does for the user,
// and is part of the growth. A run whose action makes no mesh (parts smaller than a voxel
// vanish) still did its volume work; it counts as done.
//
// Each case of the table, and a case given alone without --budget, runs three times: without
// a budget, then under budgets of 0.75 and 2.5 times the growth measured without one. The
// summary counts the runs where the contract held and lists those where it did not. Measure
// in a Release build: the sanitizers change memory.
//
//   bench_razivadov_memory                             every case of the table
//   bench_razivadov_memory --threads 2                 on that many worker threads (default: all)
//   bench_razivadov_memory --budget 300 ...            every run under a budget of 300 MiB, once
//   bench_razivadov_memory --json ...                  one JSON object per run and line
//   bench_razivadov_memory union cube/near 50 10       one case: action, shape, size, density
//   bench_razivadov_memory --file MESH Union 10        one case on the object of a mesh file
// Action names may be written in any case.
//
// Shapes (size: the width of the object's box, in units, centred on the origin):
//   sphere     a sphere of quads, 24,576 of them
//   fine       a sphere of 1,572,864 quads (2,048 segments)
//   cube       a cube of six quads
//   tetra      a tetrahedron of four triangles
//   torus      a torus of 96 segments, its tube a quarter of its width
//   box        a long thin box (width × 1/25 × 1/25), turned against the axes
//   swarmN     N³ tiny separate cubes on a lattice, each edge 1 % of the spacing
//   grainsN    N³ separate cubes on a lattice, each edge a quarter of the spacing
// A Boolean's operands (shape/overlap, shape/near, shape/small): B the same shape moved by
// 0.3 of the size along x and y (the default), moved by 0.01 of it (almost coincident), or a
// tenth of the size, moved by 0.3 of it. ZuvaRoz's cutter (shape/wide, shape/thin,
// shape/mirror): a view curve around the half of the object beyond its centre along x (the
// default), a square a tenth of its width across, through the object at 0.3 of its width
// from the centre, or a square a quarter of its width across between 0.1 and 0.35 of its
// width from the centre along x and y, joined with its three mirror images (the setting
// "XY"): four holes through the object.
// The object of a mesh file stays where the file puts it; for a Boolean the second operand
// is the same mesh moved along x by half its width; for ZuvaRoz the wide cutter.
#include "meshio.h"
#include "meshutils.h"
#include "primitives.h"
#include "razivadov.h"
#include "volumememoryguard.h"

#include <mudbox/mudbox.h>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSpinBox>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kActions[] = {"DoviDuvi", "Union", "Difference", "Intersection", "Cut", "Split"};

struct Case {
    std::string action, shape;  // shape: one of the built-in ones, or empty for a file
    int size, density;
    std::string file;
    std::string placement;  // of a Boolean's operands or ZuvaRoz's cutter; empty for the default
};

const char* const kBooleanPlacements[] = {"overlap", "near", "small"};
const char* const kCutterPlacements[] = {"wide", "thin", "mirror"};

// The table: every action, in every placement, on each of these at densities 5 and 10.
const std::pair<const char*, int> kTableShapes[] = {
    {"sphere", 10}, {"sphere", 50}, {"cube", 10},    {"cube", 50},      {"tetra", 50}, {"torus", 50},
    {"box", 50},    {"fine", 50},   {"swarm20", 50}, {"swarm40", 50}, {"grains20", 50},
};
const int kDensities[] = {5, 10};

constexpr double kMiB = 1048576.0;

// The action's own name for a word written in any case, or empty.
std::string actionNamed(const std::string& word) {
    for (const char* action : kActions) {
        const std::string name = action;
        if (name.size() == word.size() &&
            std::equal(name.begin(), name.end(), word.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return name;
    }
    return std::string();
}

// The count N of a swarm's or grains' shape name, or 0.
int latticeCount(const std::string& shape, const char* kind) {
    const size_t length = std::strlen(kind);
    if (shape.compare(0, length, kind) != 0 || shape.size() == length) return 0;
    char* end = nullptr;
    const long n = std::strtol(shape.c_str() + length, &end, 10);
    return (*end == '\0' && n >= 1 && n <= 100) ? int(n) : 0;
}

bool isBoolean(const std::string& action) {
    return action == "Union" || action == "Difference" || action == "Intersection";
}

bool isPlacement(const std::string& action, const std::string& placement) {
    const auto among = [&](const auto& names) {
        return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return placement == n; });
    };
    return placement.empty() || (isBoolean(action) ? among(kBooleanPlacements)
                                                   : action != "DoviDuvi" && among(kCutterPlacements));
}

bool isShape(const std::string& shape) {
    return shape == "sphere" || shape == "fine" || shape == "cube" || shape == "tetra" || shape == "torus" ||
           shape == "box" || latticeCount(shape, "swarm") > 0 || latticeCount(shape, "grains") > 0;
}

BoolType booleanType(const std::string& action) {
    return action == "Union" ? BoolUnion : action == "Difference" ? BoolDifference : BoolIntersection;
}

// The high-water mark of the resident size, in bytes.
double peakResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return 1024.0 * double(usage.ru_maxrss);
}

// Lowers the high-water mark to the present resident size; false where the kernel does not
// allow it (the growth is then measured from the earlier, higher mark, and may read low).
bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return bool(clear);
}

// n³ separate cubes of edge `edge` on a lattice of n points a side spanning `width`,
// centred on the origin: one quad mesh.
mudbox::Mesh* createLattice(mudbox::Scene& scene, float width, int n, float edge) {
    std::vector<mudbox::Vector> positions;
    std::vector<unsigned int> corners;
    const float spacing = width / float(n);
    const float h = 0.5f * edge;
    static const unsigned int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                             {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const mudbox::Vector c(-0.5f * width + (float(i) + 0.5f) * spacing,
                                       -0.5f * width + (float(j) + 0.5f) * spacing,
                                       -0.5f * width + (float(k) + 0.5f) * spacing);
                const auto first = static_cast<unsigned int>(positions.size());
                for (int v = 0; v < 8; ++v)
                    positions.push_back(c + mudbox::Vector((v & 1) == (v >> 1 & 1) ? -h : h, v & 2 ? h : -h,
                                                           v & 4 ? h : -h));
                for (const auto& face : faces)
                    for (const unsigned int corner : face) corners.push_back(first + corner);
            }
    return hostapp::createMesh(scene, mudbox::Topology::typeQuadric, positions, corners);
}

// A tetrahedron of four triangles, its corners on alternate corners of a cube of edge `width`.
mudbox::Mesh* createTetrahedron(mudbox::Scene& scene, float width) {
    const float h = 0.5f * width;
    const std::vector<mudbox::Vector> positions = {{h, h, h}, {h, -h, -h}, {-h, h, -h}, {-h, -h, h}};
    const std::vector<unsigned int> corners = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    return hostapp::createMesh(scene, mudbox::Topology::typeTriangular, positions, corners);
}

// One closed object of a built-in shape and size, centred on `at`.
mudbox::Geometry* addShape(mudbox::Scene& scene, const std::string& shape, float size, const QString& name,
                           mudbox::Vector at) {
    mudbox::Mesh* mesh = nullptr;
    if (shape == "sphere")
        mesh = hostapp::createSphere(scene, 0.5f * size, 256, true);
    else if (shape == "fine")
        mesh = hostapp::createSphere(scene, 0.5f * size, 2048, true);
    else if (shape == "cube" || shape == "box")
        mesh = hostapp::createCube(scene, size, true);
    else if (shape == "tetra")
        mesh = createTetrahedron(scene, size);
    else if (shape == "torus")
        mesh = hostapp::createTorus(scene, 0.375f * size, 0.125f * size, 96, true);
    else if (const int n = latticeCount(shape, "swarm"))
        mesh = createLattice(scene, size, n, 0.01f * size / float(n));
    else if (const int m = latticeCount(shape, "grains"))
        mesh = createLattice(scene, size, m, 0.25f * size / float(m));
    mudbox::Geometry* geometry = hostapp::addObject(scene, name, mesh);
    if (shape == "box") {
        geometry->Transformation()->SetScale(mudbox::Vector(1.0f, 0.04f, 0.04f));
        geometry->Transformation()->SetRotation(mudbox::Vector(30.0f, 20.0f, 10.0f));
    }
    geometry->Transformation()->SetPosition(at);
    return geometry;
}

// Reads the case's mesh file into a geometry named `name`; null (after a message on the
// standard error) when the host refuses the file.
mudbox::Geometry* addFile(mudbox::Scene& scene, const Case& c, const QString& name) {
    QString error;
    mudbox::Geometry* geometry = hostapp::importMesh(scene, QString::fromStdString(c.file), name, &error);
    if (!geometry) std::fprintf(stderr, "%s\n", qPrintable(error));
    return geometry;
}

std::string shapeName(const Case& c) {
    return c.file.empty() ? c.shape + (c.placement.empty() ? "" : "/" + c.placement)
                          : QFileInfo(QString::fromStdString(c.file)).fileName().toStdString();
}

// One run as the child reports it.
struct Run {
    std::string shape, action, outcome;
    double size = 0, density = 0, threads = 0, budget = -1, available = 0, before = 0, growth = 0, quads = 0;
    bool unchanged = true, reset = true;
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string toJson(const Run& r) {
    char numbers[512];
    const std::string budget = r.budget < 0 ? std::string("null") : std::to_string(r.budget);
    std::snprintf(numbers, sizeof numbers,
                  "\"size\": %.6g, \"density\": %d, \"threads\": %d, \"budget\": %s, \"available\": %.1f, "
                  "\"before\": %.1f, \"growth\": %.1f, \"quads\": %.0f",
                  r.size, int(r.density), int(r.threads), budget.c_str(), r.available, r.before, r.growth, r.quads);
    return "{\"shape\": " + quoted(r.shape) + ", \"action\": " + quoted(r.action) + ", " + numbers +
           ", \"outcome\": " + quoted(r.outcome) + ", \"unchanged\": " + (r.unchanged ? "true" : "false") +
           ", \"peak reset\": " + (r.reset ? "true" : "false") + "}";
}

// The value of a key of a flat JSON object as the child writes it; empty when missing.
std::string jsonValue(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\": ";
    const size_t at = line.find(marker);
    if (at == std::string::npos) return std::string();
    size_t from = at + marker.size();
    if (line[from] == '"') {
        std::string value;
        for (++from; from < line.size() && line[from] != '"'; ++from) {
            if (line[from] == '\\') ++from;
            value += line[from];
        }
        return value;
    }
    const size_t end = line.find_first_of(",}", from);
    return line.substr(from, end - from);
}

std::optional<Run> parseRun(const std::string& line) {
    Run r;
    r.shape = jsonValue(line, "shape");
    r.action = jsonValue(line, "action");
    r.outcome = jsonValue(line, "outcome");
    if (r.outcome.empty()) return std::nullopt;
    const auto number = [&](const char* key) { return std::strtod(jsonValue(line, key).c_str(), nullptr); };
    r.size = number("size"), r.density = number("density"), r.threads = number("threads");
    r.budget = jsonValue(line, "budget") == "null" ? -1.0 : number("budget");
    r.available = number("available"), r.before = number("before"), r.growth = number("growth");
    r.quads = number("quads");
    r.unchanged = jsonValue(line, "unchanged") == "true";
    r.reset = jsonValue(line, "peak reset") == "true";
    return r;
}

// The case's scene (A; for a Boolean B overlapping it: a built-in shape moved by 0.3 of the
// size along x and y, a file's mesh moved along x by half its width; for ZuvaRoz a view
// curve around the half of A's box beyond its centre along x, seen by an orthographic
// camera looking down -z), the window set to the case's density with "Replace Source
// Objects" off, the budget set (MiB; negative: none); then one click, measured. Writes one
// JSON line; returns 0 when the run ended as an action may (done, or refused).
int runCase(const Case& c, double budget, int argc, char** argv) {
    // The offscreen platform's notes would come between the lines of the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
    auto kernel = std::make_unique<class mudbox::Kernel>();
    mudbox::Scene& scene = *kernel->Scene();
    std::optional<tbb::global_control> building(std::in_place, tbb::global_control::max_allowed_parallelism, 1);
    mudbox::Geometry* a = nullptr;
    mudbox::Geometry* b = nullptr;
    const bool boolean = isBoolean(c.action);
    if (c.file.empty()) {
        const float size = float(c.size);
        a = addShape(scene, c.shape, size, QStringLiteral("A"), mudbox::Vector());
        const float offset = (c.placement == "near" ? 0.01f : 0.3f) * size;
        if (boolean)
            b = addShape(scene, c.shape, c.placement == "small" ? 0.1f * size : size, QStringLiteral("B"),
                         mudbox::Vector(offset, offset, 0.0f));
    } else {
        a = addFile(scene, c, QStringLiteral("A"));
        if (a && boolean && (b = addFile(scene, c, QStringLiteral("B"))))
            b->Transformation()->SetPosition(mudbox::Vector(0.5f * a->WorldBoundingBox().Size().x, 0.0f, 0.0f));
        if (!a || (boolean && !b)) return 1;
    }
    const mudbox::AxisAlignedBoundingBox box = a->WorldBoundingBox();
    const mudbox::Vector centre = box.Center();
    const float width = std::max({box.Size().x, box.Size().y, box.Size().z});
    showRaziVadov();
    RaziVadov& window = *RaziVadov::sRaziVadov;
    window.findChild<QSpinBox*>(QStringLiteral("spin_density"))->setValue(c.density);
    window.findChild<QCheckBox*>(QStringLiteral("chk_replace"))->setChecked(false);
    window.findChild<QCheckBox*>(QStringLiteral("chk_zuvaroz_split"))->setChecked(c.action == "Split");

    if (c.action == "Cut" || c.action == "Split") {
        mudbox::Camera* camera = scene.ActiveCamera();
        camera->LookAt(centre + mudbox::Vector(0.0f, 0.0f, 10.0f * width), centre);
        camera->SetOrthographic(true);
        camera->SetOrthoHeight(3.0f * width);
        camera->SetAspectRatio(1.0f);
        mudbox::MudboxCurve* curve = scene.CreateCurve(1);
        using Corners = std::array<std::pair<float, float>, 4>;
        const Corners corners =
            c.placement == "thin"     ? Corners{{{0.25f, -0.05f}, {0.35f, -0.05f}, {0.35f, 0.05f}, {0.25f, 0.05f}}}
            : c.placement == "mirror" ? Corners{{{0.1f, 0.1f}, {0.35f, 0.1f}, {0.35f, 0.35f}, {0.1f, 0.35f}}}
                                      : Corners{{{0.0f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {0.0f, 0.8f}}};
        for (const auto& [x, y] : corners) {
            const mudbox::Vector seen = camera->WorldToScreen(centre + mudbox::Vector(x * width, y * width, 0.0f));
            curve->AddPoint(mudbox::Vector(seen.x * camera->AspectRatio(), seen.y, 0.0f));
        }
        scene.SetSelectedCurves({curve});
        window.findChild<QComboBox*>(QStringLiteral("cbo_zuvaroz_mirror"))
            ->setCurrentText(c.placement == "mirror" ? QStringLiteral("XY") : QStringLiteral("None"));
    } else if (boolean) {
        window.refObjectA = a;
        window.refObjectB = b;
    }
    scene.SetActiveGeometry(a);
    building.reset();

    Run run;
    run.shape = shapeName(c);
    run.action = c.action;
    run.size = c.file.empty() ? double(c.size) : double(width);
    run.density = c.density;
    run.threads = std::min(tbb::this_task_arena::max_concurrency(),
                           int(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
    run.budget = budget;
    VolumeMemoryGuard::setBudget(budget < 0.0 ? -1.0 : budget * kMiB);
    run.available = VolumeMemoryGuard::availableMemory() / kMiB;
    kernel->Interface()->ClearMessageLog();
    const unsigned int geometries = scene.GeometryCount();
    // What the scene's making freed goes back to the system first: the action would take it
    // without growing.
    malloc_trim(0);
    run.reset = resetPeakResident();
    const double before = peakResident();
    if (c.action == "DoviDuvi")
        window.doDoviDuvi();
    else if (c.action == "Cut" || c.action == "Split")
        window.doZuvaRoz();
    else
        window.doBoolean(booleanType(c.action));
    run.growth = (peakResident() - before) / kMiB;
    run.before = before / kMiB;

    // A run without a mesh at its end did its volume work all the same; a refusal must
    // leave the scene and the history as they were; any other message is a failure.
    QStringList messages;
    for (const auto& message : kernel->Interface()->MessageLog()) messages.append(message.text);
    const bool refused = messages == QStringList(QStringLiteral("Not enough memory to process at this density."));
    bool noMesh = messages.size() == 1 && (messages[0].contains(QStringLiteral("produce a mesh")) ||
                                           messages[0].contains(QStringLiteral("geometry must be provided")));
    run.outcome = refused || noMesh || (messages.isEmpty() && scene.ActiveGeometry() != a)
                      ? (refused ? "refused" : "done")
                      : "failed: " + messages.join(QStringLiteral("; ")).toStdString();
    if (refused || noMesh)
        run.unchanged = scene.GeometryCount() == geometries && kernel->UndoCount() == 0 && scene.ActiveGeometry() == a;
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i)  // the new objects' quads
        if (scene.Geometry(i) != a && scene.Geometry(i) != b) run.quads += scene.Geometry(i)->ActiveLevel()->FaceCount();
    std::printf("%s\n", toJson(run).c_str());
    std::fflush(stdout);
    delete RaziVadov::sRaziVadov;
    return run.outcome == "done" || run.outcome == "refused" ? 0 : 1;
}

// Runs the case in a child process under the budget (MiB; negative: none); the child's
// report, or nothing when it failed to give one.
std::optional<Run> runChild(const Case& c, double budget, int threads, int argc, char** argv) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        std::optional<tbb::global_control> limit;
        if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
        _exit(runCase(c, budget, argc, argv));
    }
    close(channel[1]);
    std::string line;
    char buffer[512];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) line.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::optional<Run> run = parseRun(line);
    if (!run || !WIFEXITED(status)) {
        Run failed;
        failed.shape = shapeName(c), failed.action = c.action, failed.density = c.density, failed.budget = budget;
        failed.outcome = WIFSIGNALED(status) ? "failed: signal " + std::to_string(WTERMSIG(status))
                                             : "failed: no report";
        return failed;
    }
    return run;
}

// Where a run breaks the contract, given the growth of the same case without a budget;
// empty when it holds.
std::string breach(const Run& r, double unbudgetedGrowth) {
    if (r.outcome != "done" && r.outcome != "refused") return r.outcome;
    if (r.outcome == "refused" && !r.unchanged) return "refused but changed the scene";
    const double b = r.budget < 0.0 ? r.available : r.budget;
    if (r.growth > b + std::max(0.05 * b, 16.0)) return "grew past the budget and its slack";
    if (r.outcome == "refused" && unbudgetedGrowth >= 100.0 && unbudgetedGrowth <= 0.5 * b)
        return "refused work of at most half the budget";
    return std::string();
}

void printRun(const Run& r, bool json) {
    if (json) {
        std::printf("%s\n", toJson(r).c_str());
    } else {
        const std::string budget = r.budget < 0.0 ? std::string("-") : std::to_string(int(std::lround(r.budget)));
        std::printf("%-13s %-16s %6.0f %7d %7d %8s %9.1f %9.1f %10.0f  %s%s\n", r.action.c_str(), r.shape.c_str(),
                    r.size, int(r.density), int(r.threads), budget.c_str(), r.before, r.growth, r.quads,
                    r.outcome.c_str(), r.reset ? "" : "  (high-water mark not reset)");
    }
    std::fflush(stdout);
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--threads N] [--budget MIB] [--json] [ACTION SHAPE[/PLACEMENT] SIZE DENSITY | --file MESH "
                 "ACTION DENSITY]\n"
                 "  ACTION: DoviDuvi, Union, Difference, Intersection, Cut or Split, in any case\n"
                 "  SHAPE: sphere, fine, cube, tetra, torus, box, swarmN or grainsN; SIZE: its width in units\n"
                 "  PLACEMENT: of a Boolean's operands overlap, near or small; of ZuvaRoz's cutter wide, thin or mirror\n"
                 "  DENSITY: 1 to 10; MESH: an OBJ, PLY or STL file; MIB: the budget in MiB\n",
                 program);
    return 2;
}

// A whole positive number, or nothing.
std::optional<int> positive(const std::string& word) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || value < 1 || value > 1000000) return std::nullopt;
    return int(value);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 0;
    double budget = -1.0;
    bool json = false;
    std::string file;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--json") {
            json = true;
        } else if (word == "--threads" || word == "--file" || word == "--budget") {
            if (i + 1 >= argc) return usage(argv[0]);
            const std::string value = argv[++i];
            if (word == "--file") {
                if (!file.empty() || value.empty()) return usage(argv[0]);
                file = value;
            } else if (word == "--budget") {
                char* end = nullptr;
                budget = std::strtod(value.c_str(), &end);
                if (value.empty() || *end != '\0' || !(budget >= 0.0) || !std::isfinite(budget)) return usage(argv[0]);
            } else {
                const std::optional<int> n = positive(value);
                if (!n || threads > 0) return usage(argv[0]);
                threads = *n;
            }
        } else if (word.compare(0, 1, "-") == 0) {
            return usage(argv[0]);
        } else {
            words.push_back(word);
        }
    }
    std::vector<Case> cases;
    if (!file.empty()) {
        const std::optional<int> density = words.size() == 2 ? positive(words[1]) : std::nullopt;
        const std::string action = words.size() == 2 ? actionNamed(words[0]) : std::string();
        if (!density || *density > 10 || action.empty()) return usage(argv[0]);
        cases.push_back({action, std::string(), 0, *density, file, std::string()});
    } else if (words.size() == 4) {
        const std::string action = actionNamed(words[0]);
        const std::optional<int> size = positive(words[2]), density = positive(words[3]);
        const size_t slash = words[1].find('/');
        const std::string shape = words[1].substr(0, slash);
        const std::string placement = slash == std::string::npos ? std::string() : words[1].substr(slash + 1);
        if (action.empty() || !isShape(shape) || (slash != std::string::npos && placement.empty()) ||
            !isPlacement(action, placement) || !size || !density || *density > 10)
            return usage(argv[0]);
        cases.push_back({action, shape, *size, *density, std::string(), placement});
    } else if (words.empty()) {
        for (const char* action : kActions) {
            std::vector<std::string> placements = {std::string()};
            if (isBoolean(action))
                placements.assign(std::begin(kBooleanPlacements), std::end(kBooleanPlacements));
            else if (std::string(action) != "DoviDuvi")
                placements.assign(std::begin(kCutterPlacements), std::end(kCutterPlacements));
            for (const std::string& placement : placements)
                for (const auto& [shape, size] : kTableShapes)
                    for (const int density : kDensities)
                        cases.push_back({action, shape, size, density, std::string(), placement});
        }
    } else {
        return usage(argv[0]);
    }

    if (!json) {
        std::printf("Peak growth of the resident size per action, one child process per run; MiB\n");
        std::printf("%-13s %-16s %6s %7s %7s %8s %9s %9s %10s  %s\n", "action", "shape", "size", "density", "threads",
                    "budget", "before", "growth", "new quads", "outcome");
        std::fflush(stdout);
    }
    int held = 0, runs = 0;
    std::vector<std::string> breaches;
    const auto judge = [&](const Run& r, double unbudgetedGrowth) {
        printRun(r, json);
        ++runs;
        const std::string fault = breach(r, unbudgetedGrowth);
        if (fault.empty())
            ++held;
        else
            breaches.push_back(r.action + " " + r.shape + " density " + std::to_string(int(r.density)) + " budget " +
                               (r.budget < 0 ? std::string("none") : std::to_string(int(std::lround(r.budget)))) +
                               ": " + fault + " (growth " + std::to_string(int(std::lround(r.growth))) + " MiB)");
    };
    for (const Case& c : cases) {
        if (budget >= 0.0) {
            judge(*runChild(c, budget, threads, argc, argv), -1.0);
            continue;
        }
        const Run free = *runChild(c, -1.0, threads, argc, argv);
        judge(free, free.growth);
        if (free.outcome != "done") continue;
        for (const double share : {0.75, 2.5}) judge(*runChild(c, share * free.growth, threads, argc, argv), free.growth);
    }
    // In JSON the summary goes to the standard error, so that every line of the output is one run.
    FILE* out = json ? stderr : stdout;
    std::fprintf(out, "contract held in %d of %d runs, not in %d%s\n", held, runs, runs - held,
                 breaches.empty() ? "" : ":");
    for (const std::string& b : breaches) std::fprintf(out, "  %s\n", b.c_str());
    return held == runs ? 0 : 1;
}
