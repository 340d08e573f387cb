// RaziVadov's memory estimate against what its actions really take: for DoviDuvi, the
// three Booleans, and ZuvaRoz's cut and split, on spheres and cubes of three sizes at
// densities 5 and 10, the estimate that the memory check compares with the memory the
// process can have, beside the measured peak growth of the resident size.
//
// Each case runs in a child process of its own (fork), so that no case inherits the
// freed but still mapped memory of another. The child builds its scene and the RaziVadov
// window, resets the kernel's high-water mark of its resident size (/proc/self/clear_refs),
// reads it (getrusage: ru_maxrss), clicks the action's button and reads it again: the
// peak growth is the difference, the scene's own meshes being resident already. The
// result stays in the scene, as it does for the user, and is part of the growth.
//
// The sound relation is 1 <= estimate / growth <= 1.5 in every case; the summary gives the
// lowest and the highest ratio. Measure in a Release build: the sanitizers change memory.
//
//   bench_razivadov_memory                     every case, one after the other
//   bench_razivadov_memory --threads 2         on that many worker threads (default: all)
//   bench_razivadov_memory Union cube 50 10    one case: action, shape, size, density
#include "meshutils.h"
#include "primitives.h"
#include "razivadov.h"

#include <mudbox/mudbox.h>

#include <tbb/global_control.h>

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kActions[] = {"DoviDuvi", "Union", "Difference", "Intersection", "Cut", "Split"};
const char* const kShapes[] = {"sphere", "cube"};
const int kSizes[] = {10, 25, 50};  // cube edge, sphere diameter
const int kDensities[] = {5, 10};

struct Case {
    std::string action, shape;
    int size, density;
};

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

// One closed object of the case's shape and size, centred on `at`: a sphere of quads
// (a subdivided cube projected onto it, 24,576 quads) or a cube of six quads.
mudbox::Geometry* addShape(mudbox::Scene& scene, const Case& c, const QString& name, mudbox::Vector at) {
    mudbox::Mesh* mesh = c.shape == "sphere" ? hostapp::createSphere(scene, 0.5f * float(c.size), 256, true)
                                             : hostapp::createCube(scene, float(c.size), true);
    mudbox::Geometry* geometry = hostapp::addObject(scene, name, mesh);
    geometry->Transformation()->SetPosition(at);
    return geometry;
}

// The case's scene (A at the origin; for a Boolean B overlapping it, moved by 0.3 of the
// size along x and y; for ZuvaRoz a view curve around A's half x > 0, seen by an
// orthographic camera looking down -z), the window set to the case's density with
// "Replace Source Objects" off; then one click, measured. Prints one line; returns 0
// when the action produced its result.
int runCase(const Case& c, int argc, char** argv) {
    // The offscreen platform's notes would come between the lines of the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
    auto kernel = std::make_unique<class mudbox::Kernel>();
    mudbox::Scene& scene = *kernel->Scene();
    const float size = float(c.size);
    mudbox::Geometry* a = addShape(scene, c, QStringLiteral("A"), mudbox::Vector());
    mudbox::Geometry* b = addShape(scene, c, QStringLiteral("B"), mudbox::Vector(0.3f * size, 0.3f * size, 0.0f));
    showRaziVadov();
    RaziVadov& window = *RaziVadov::sRaziVadov;
    window.findChild<QSpinBox*>(QStringLiteral("spin_density"))->setValue(c.density);
    window.findChild<QCheckBox*>(QStringLiteral("chk_replace"))->setChecked(false);
    window.findChild<QCheckBox*>(QStringLiteral("chk_zuvaroz_split"))->setChecked(c.action == "Split");
    const double voxelSize = window.getVoxelSize(c.density);

    // What the action holds, as its memory check counts it.
    std::vector<RaziVadov::VolumeSource> sources;
    mudbox::Geometry* cutter = nullptr;
    if (c.action == "Cut" || c.action == "Split") {
        scene.RemoveGeometry(b);
        mudbox::Camera* camera = scene.ActiveCamera();
        camera->LookAt(mudbox::Vector(0.0f, 0.0f, 10.0f * size), mudbox::Vector());
        camera->SetOrthographic(true);
        camera->SetOrthoHeight(3.0f * size);
        camera->SetAspectRatio(1.0f);
        mudbox::MudboxCurve* curve = scene.CreateCurve(1);
        QList<mudbox::Vector> points;
        for (const auto& [x, y] : {std::pair{0.0f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {0.0f, 0.8f}}) {
            const mudbox::Vector seen = camera->WorldToScreen(mudbox::Vector(x * size, y * size, 0.0f));
            curve->AddPoint(mudbox::Vector(seen.x * camera->AspectRatio(), seen.y, 0.0f));
            points.append(curve->PointPosition(curve->PointCount() - 1));
        }
        scene.SetSelectedCurves({curve});
        cutter = placeInNewGeometry(window.curveToMesh(points, *a));
        sources = RaziVadov::zuvaRozWork(*a, *cutter, {}, c.action == "Split");
    } else if (c.action == "DoviDuvi") {
        scene.RemoveGeometry(b);
        sources = RaziVadov::doviDuviWork(*a);
    } else {
        window.refObjectA = a;
        window.refObjectB = b;
        sources = RaziVadov::booleanWork(*a, *b, booleanType(c.action));
    }
    scene.SetActiveGeometry(a);
    const double estimate = RaziVadov::estimateWork(sources, voxelSize);
    double surfaceQuads = 0.0;
    for (const RaziVadov::VolumeSource& source : sources)
        surfaceQuads += RaziVadov::estimateSurfaceQuads(*source.geometry, voxelSize);

    const bool reset = resetPeakResident();
    const double before = peakResident();
    if (c.action == "DoviDuvi")
        window.doDoviDuvi();
    else if (c.action == "Cut" || c.action == "Split")
        window.doZuvaRoz();
    else
        window.doBoolean(booleanType(c.action));
    const double growth = peakResident() - before;

    const bool produced = kernel->Interface()->MessageLog().isEmpty() && scene.ActiveGeometry() != a;
    unsigned int quads = 0;  // of the new objects
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i)
        if (scene.Geometry(i) != a && scene.Geometry(i) != b) quads += scene.Geometry(i)->ActiveLevel()->FaceCount();
    std::printf("%-13s %-6s %4d %7d %9.1f %9.1f %9.1f %6.3f %12.0f %9u%s%s\n", c.action.c_str(), c.shape.c_str(),
                c.size, c.density, before / 1048576.0, estimate / 1048576.0, growth / 1048576.0,
                estimate / growth, surfaceQuads, quads, reset ? "" : "  (high-water mark not reset)",
                produced ? "" : "  NO RESULT");
    std::fflush(stdout);
    delete RaziVadov::sRaziVadov;
    return produced ? 0 : 1;
}

// The ratio estimate / growth of a child's line (its eighth column).
std::optional<double> ratioOf(const std::string& line) {
    char action[32], shape[16];
    int size = 0, density = 0;
    double before = 0, estimate = 0, growth = 0, ratio = 0;
    if (std::sscanf(line.c_str(), "%31s %15s %d %d %lf %lf %lf %lf", action, shape, &size, &density, &before,
                    &estimate, &growth, &ratio) != 8)
        return std::nullopt;
    return ratio;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 0;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            words.push_back(argv[i]);
    }
    std::vector<Case> cases;
    if (words.size() == 4) {
        cases.push_back({words[0], words[1], std::atoi(words[2].c_str()), std::atoi(words[3].c_str())});
    } else if (words.empty()) {
        for (const char* action : kActions)
            for (const char* shape : kShapes)
                for (const int size : kSizes)
                    for (const int density : kDensities) cases.push_back({action, shape, size, density});
    } else {
        std::fprintf(stderr, "usage: %s [--threads N] [ACTION SHAPE SIZE DENSITY]\n", argv[0]);
        return 2;
    }

    std::printf("Peak growth of the resident size per action, one child process per case%s%s; MiB\n",
                threads > 0 ? ", worker threads: " : "", threads > 0 ? std::to_string(threads).c_str() : "");
    std::printf("%-13s %-6s %4s %7s %9s %9s %9s %6s %12s %9s\n", "action", "shape", "size", "density", "before",
                "estimate", "growth", "ratio", "source quads", "new quads");
    std::fflush(stdout);
    double lowest = 1e300, highest = 0.0;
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
        const std::optional<double> ratio = ratioOf(line);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ratio) {
            ++failures;
            if (line.empty()) std::printf("%s %s %d %d: the child failed\n", c.action.c_str(), c.shape.c_str(), c.size, c.density);
            continue;
        }
        lowest = std::min(lowest, *ratio);
        highest = std::max(highest, *ratio);
    }
    std::printf("estimate / growth: lowest %.3f, highest %.3f (sound: 1 to 1.5); failed cases: %d\n", lowest,
                highest, failures);
    return failures == 0 ? 0 : 1;
}
