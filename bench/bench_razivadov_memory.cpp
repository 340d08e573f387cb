// RaziVadov's memory estimate against what its actions really take: for DoviDuvi, the
// three Booleans, and ZuvaRoz's cut and split, on shapes of every kind the estimate must
// hold for (smooth shapes large against a voxel, coarse ones with faces far larger than a
// voxel, finely divided ones with faces far smaller, swarms of separate parts smaller than
// a voxel block), the estimate that the memory check compares with the memory the process
// can have, beside the measured peak growth of the resident size.
//
// Each case runs in a child process of its own (fork), so that no case inherits the
// freed but still mapped memory of another. The child builds its scene and the RaziVadov
// window on the calling thread alone (what the scene's making frees then lies in the main
// heap, which malloc_trim gives back before the click; freed on worker threads it stays
// in their heaps, where the action reuses it unseen: a scene of a 1.5 million quad sphere
// hid over a third of its DoviDuvi's growth on 8 threads), resets the kernel's high-water
// mark of its resident size (/proc/self/clear_refs), reads it (getrusage: ru_maxrss),
// clicks the action's button and reads it again: the peak growth is the difference, the
// scene's own meshes being resident already. The result stays in the scene, as it does
// for the user, and is part of the growth. A case whose action makes no mesh (parts
// smaller than a voxel vanish) still did its volume work and is measured; its line says
// "no mesh".
//
// The sound relation is 1 <= estimate / growth <= 2 in every case (1.5 wherever it can
// be); the summary gives the lowest and the highest ratio per action and over all. Measure
// in a Release build: the sanitizers change memory.
//
//   bench_razivadov_memory                             every case of the table, one after the other
//   bench_razivadov_memory --threads 2                 on that many worker threads (default: all)
//   bench_razivadov_memory Union cube/near 50 10       one case: action, shape, size, density
//   bench_razivadov_memory --file MESH Union 10        one case on the object of a mesh file
//
// Shapes (size: the width of the object's box, in units, centred on the origin):
//   sphere     a sphere of quads, 24,576 of them
//   fine       a sphere of 1,572,864 quads (2,048 segments)
//   cube       a cube of six quads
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

#include <mudbox/mudbox.h>

#include <tbb/global_control.h>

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
    {"sphere", 10}, {"sphere", 50}, {"cube", 10},      {"cube", 50},    {"torus", 50},
    {"box", 50},    {"fine", 50},   {"swarm20", 50},   {"swarm40", 50}, {"grains20", 50},
};
const int kDensities[] = {5, 10};

bool isAction(const std::string& word) {
    return std::any_of(std::begin(kActions), std::end(kActions), [&](const char* a) { return word == a; });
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
    return shape == "sphere" || shape == "fine" || shape == "cube" || shape == "torus" || shape == "box" ||
           latticeCount(shape, "swarm") > 0 || latticeCount(shape, "grains") > 0;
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

// The case's scene (A; for a Boolean B overlapping it: a built-in shape moved by 0.3 of the
// size along x and y, a file's mesh moved along x by half its width; for ZuvaRoz a view
// curve around the half of A's box beyond its centre along x, seen by an orthographic
// camera looking down -z), the window set to the case's density with "Replace Source
// Objects" off; then one click, measured. Prints one line; returns 0 when the action did
// its volume work (whether or not a mesh came out of it).
int runCase(const Case& c, int argc, char** argv) {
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
    const double voxelSize = window.getVoxelSize(c.density);

    // What the action holds, as its memory check counts it.
    RaziVadov::VolumeWork work;
    mudbox::Geometry* cutter = nullptr;
    if (c.action == "Cut" || c.action == "Split") {
        mudbox::Camera* camera = scene.ActiveCamera();
        camera->LookAt(centre + mudbox::Vector(0.0f, 0.0f, 10.0f * width), centre);
        camera->SetOrthographic(true);
        camera->SetOrthoHeight(3.0f * width);
        camera->SetAspectRatio(1.0f);
        mudbox::MudboxCurve* curve = scene.CreateCurve(1);
        QList<mudbox::Vector> points;
        using Corners = std::array<std::pair<float, float>, 4>;
        const Corners corners =
            c.placement == "thin"     ? Corners{{{0.25f, -0.05f}, {0.35f, -0.05f}, {0.35f, 0.05f}, {0.25f, 0.05f}}}
            : c.placement == "mirror" ? Corners{{{0.1f, 0.1f}, {0.35f, 0.1f}, {0.35f, 0.35f}, {0.1f, 0.35f}}}
                                      : Corners{{{0.0f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {0.0f, 0.8f}}};
        for (const auto& [x, y] : corners) {
            const mudbox::Vector seen = camera->WorldToScreen(centre + mudbox::Vector(x * width, y * width, 0.0f));
            curve->AddPoint(mudbox::Vector(seen.x * camera->AspectRatio(), seen.y, 0.0f));
            points.append(curve->PointPosition(curve->PointCount() - 1));
        }
        scene.SetSelectedCurves({curve});
        mudbox::Mesh* cutterMesh = window.curveToMesh(points, *a);
        cutter = placeInNewGeometry(cutterMesh);
        std::vector<mudbox::Geometry*> images;
        const bool mirrored = c.placement == "mirror";
        window.findChild<QComboBox*>(QStringLiteral("cbo_zuvaroz_mirror"))
            ->setCurrentText(mirrored ? QStringLiteral("XY") : QStringLiteral("None"));
        if (mirrored)
            for (const MirrorDirection direction : {MirrorX, MirrorY, MirrorXY})
                images.push_back(placeInNewGeometry(window.mirrorMesh(*cutterMesh, *camera, centre, direction)));
        work = RaziVadov::zuvaRozWork(*a, *cutter, images, c.action == "Split");
    } else if (c.action == "DoviDuvi") {
        work = RaziVadov::doviDuviWork(*a);
    } else {
        window.refObjectA = a;
        window.refObjectB = b;
        work = RaziVadov::booleanWork(*a, *b, booleanType(c.action));
    }
    scene.SetActiveGeometry(a);
    building.reset();
    const double estimate = RaziVadov::estimateWork(work, voxelSize);
    double surfaceQuads = 0.0, bandLeaves = 0.0;
    for (const RaziVadov::VolumeSource& source : work.sources) {
        const RaziVadov::SurfaceExtent extent = RaziVadov::measureSurface(*source.geometry, voxelSize);
        surfaceQuads += extent.quads;
        bandLeaves += extent.leaves;
    }

    kernel->Interface()->ClearMessageLog();
    // What the scene's making freed goes back to the system first: the action would take it
    // without growing, and the memory check cannot count on it.
    malloc_trim(0);
    const bool reset = resetPeakResident();
    const double before = peakResident();
    if (c.action == "DoviDuvi")
        window.doDoviDuvi();
    else if (c.action == "Cut" || c.action == "Split")
        window.doZuvaRoz();
    else
        window.doBoolean(booleanType(c.action));
    const double growth = peakResident() - before;

    // A run without a mesh at its end did its volume work all the same; any other message
    // (a refusal) means it did not.
    QStringList messages;
    for (const auto& message : kernel->Interface()->MessageLog()) messages.append(message.text);
    bool noMesh = false;
    for (const QString& message : messages)
        noMesh = noMesh || message.contains(QStringLiteral("produce a mesh")) ||
                 message.contains(QStringLiteral("geometry must be provided"));
    const bool worked = messages.isEmpty() ? scene.ActiveGeometry() != a : noMesh && messages.size() == 1;
    unsigned int quads = 0;  // of the new objects
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i)
        if (scene.Geometry(i) != a && scene.Geometry(i) != b) quads += scene.Geometry(i)->ActiveLevel()->FaceCount();
    const std::string shape =
        c.file.empty() ? c.shape + (c.placement.empty() ? "" : "/" + c.placement)
                       : QFileInfo(QString::fromStdString(c.file)).fileName().toStdString();
    std::printf("%-13s %-14s %5.0f %7d %9.1f %9.1f %9.1f %6.3f %12.0f %9.0f %9u%s%s%s\n", c.action.c_str(),
                shape.c_str(), c.file.empty() ? double(c.size) : double(width), c.density, before / 1048576.0, estimate / 1048576.0,
                growth / 1048576.0, estimate / growth, surfaceQuads, bandLeaves, quads,
                reset ? "" : "  (high-water mark not reset)", noMesh ? "  no mesh" : "",
                worked ? "" : ("  FAILED: " + messages.join(QStringLiteral("; ")).toStdString()).c_str());
    std::fflush(stdout);
    delete RaziVadov::sRaziVadov;
    return worked ? 0 : 1;
}

// The action and the ratio estimate / growth of a child's line (its first and eighth
// columns).
std::optional<std::pair<std::string, double>> ratioOf(const std::string& line) {
    char action[32], shape[256];
    double size = 0;
    int density = 0;
    double before = 0, estimate = 0, growth = 0, ratio = 0;
    if (std::sscanf(line.c_str(), "%31s %255s %lf %d %lf %lf %lf %lf", action, shape, &size, &density, &before,
                    &estimate, &growth, &ratio) != 8)
        return std::nullopt;
    return std::pair{std::string(action), ratio};
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--threads N] [ACTION SHAPE[/PLACEMENT] SIZE DENSITY | --file MESH ACTION DENSITY]\n"
                 "  ACTION: DoviDuvi, Union, Difference, Intersection, Cut or Split\n"
                 "  SHAPE: sphere, fine, cube, torus, box, swarmN or grainsN; SIZE: its width in units\n"
                 "  PLACEMENT: of a Boolean's operands overlap, near or small; of ZuvaRoz's cutter wide, thin or mirror\n"
                 "  DENSITY: 1 to 10; MESH: an OBJ, PLY or STL file\n",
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
    std::string file;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--threads" || word == "--file") {
            if (i + 1 >= argc) return usage(argv[0]);
            const std::string value = argv[++i];
            if (word == "--file") {
                if (!file.empty() || value.empty()) return usage(argv[0]);
                file = value;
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
        if (!density || *density > 10 || !isAction(words[0])) return usage(argv[0]);
        cases.push_back({words[0], std::string(), 0, *density, file, std::string()});
    } else if (words.size() == 4) {
        const std::optional<int> size = positive(words[2]), density = positive(words[3]);
        const size_t slash = words[1].find('/');
        const std::string shape = words[1].substr(0, slash);
        const std::string placement = slash == std::string::npos ? std::string() : words[1].substr(slash + 1);
        if (!isAction(words[0]) || !isShape(shape) || (slash != std::string::npos && placement.empty()) ||
            !isPlacement(words[0], placement) || !size || !density || *density > 10)
            return usage(argv[0]);
        cases.push_back({words[0], shape, *size, *density, std::string(), placement});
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

    std::printf("Peak growth of the resident size per action, one child process per case%s%s; MiB\n",
                threads > 0 ? ", worker threads: " : "", threads > 0 ? std::to_string(threads).c_str() : "");
    std::printf("%-13s %-14s %5s %7s %9s %9s %9s %6s %12s %9s %9s\n", "action", "shape", "size", "density", "before",
                "estimate", "growth", "ratio", "source quads", "leaves", "new quads");
    std::fflush(stdout);
    double lowest = 1e300, highest = 0.0;
    std::map<std::string, std::pair<double, double>> perAction;  // lowest, highest
    int failures = 0;
    for (const Case& c : cases) {
        int channel[2];
        if (pipe(channel) != 0) return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            dup2(channel[1], STDOUT_FILENO);
            std::optional<tbb::global_control> limit;
            if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
            _exit(runCase(c, argc, argv));
        }
        close(channel[1]);
        std::string line;
        char buffer[512];
        ssize_t n;
        while ((n = read(channel[0], buffer, sizeof buffer)) > 0) line.append(buffer, size_t(n));
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        const auto ratio = ratioOf(line);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ratio) {
            ++failures;
            if (line.empty())
                std::printf("%s %s %d %d: the child failed\n", c.action.c_str(),
                            c.file.empty() ? c.shape.c_str() : c.file.c_str(), c.size, c.density);
            continue;
        }
        lowest = std::min(lowest, ratio->second);
        highest = std::max(highest, ratio->second);
        auto& [low, high] = perAction.try_emplace(ratio->first, 1e300, 0.0).first->second;
        low = std::min(low, ratio->second);
        high = std::max(high, ratio->second);
    }
    for (const char* action : kActions)
        if (const auto found = perAction.find(action); found != perAction.end())
            std::printf("%-13s estimate / growth: lowest %.3f, highest %.3f\n", action, found->second.first,
                        found->second.second);
    if (lowest > highest) lowest = highest = 0.0;  // no case measured
    std::printf("estimate / growth: lowest %.3f, highest %.3f (sound: 1 to 2, 1.5 wherever it can be); failed cases: %d\n",
                lowest, highest, failures);
    return failures == 0 ? 0 : 1;
}
