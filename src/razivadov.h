// The RaziVadov window: remeshing (DoviDuvi), Booleans (VuviVodu) and view-curve cuts
// (ZuvaRoz) of closed objects through a level-set volume.
#pragma once

#include "meshutils.h"
#include "sceneoperation.h"
#include "scenewatcher.h"

#include <mudbox/mudbox.h>

// Qt's keyword macros foreach and emit break names of the volume library and of its task
// scheduler. foreach stays undefined (the plug-in does not use the keyword); emit is
// restored after the include.
#undef foreach
#pragma push_macro("emit")
#undef emit
#include <openvdb/openvdb.h>
#pragma pop_macro("emit")

#include <QDockWidget>
#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

class Ui_RaziVadovForm;

// The Boolean of VuviVodu.
enum BoolType : int { BoolUnion = 0, BoolDifference = 1, BoolIntersection = 2 };

// The reflections of ZuvaRoz's cutter: through the plane normal to the camera's side
// axis (X), to its up axis (Y), or both at once (XY).
enum MirrorDirection : int { MirrorX = 0, MirrorY = 1, MirrorXY = 2 };

// The triangulated outline of a view curve.
struct CurveTriangulation {
    mudbox::Store<mudbox::Vector> points{"CurveTriangulation::points"};       // every curve point, in order
    mudbox::Store<FaceCornerInfo> triangles{"CurveTriangulation::triangles"};  // indices into points; fourth corner 0
};

class RaziVadov : public QDockWidget {
    Q_OBJECT

public:
    RaziVadov(QWidget* parent, Qt::WindowFlags flags);
    ~RaziVadov() override;

    static RaziVadov* sRaziVadov;

    Ui_RaziVadovForm* ui;
    mudbox::Geometry* refObjectA;  // VuviVodu operand A (not owned); null when none is chosen
    mudbox::Geometry* refObjectB;  // VuviVodu operand B (not owned)
    // Drops an operand as soon as its geometry leaves the scene.
    std::unique_ptr<SceneWatcher> sceneWatcher;

    // Operand pickers.
    void addRefObjectA();
    void addRefObjectB();
    void clearRefObjectA();
    void clearRefObjectB();

    // Actions.
    void doDoviDuvi();
    void doBoolean(BoolType type);
    void doZuvaRoz();

    // Between host meshes and level-set grids.
    double getVoxelSize(int level);
    openvdb::FloatGrid::Ptr geoToGrid(const mudbox::Geometry& geometry, const openvdb::math::Transform& transform);
    mudbox::Geometry* gridToGeo(const openvdb::FloatGrid& grid, QString name, mudbox::Vector& centre);

    // The view-curve cutter and its mirror images.
    mudbox::Vector mirrorPoint(mudbox::Vector point, mudbox::Vector centre, mudbox::Vector normalX,
                               mudbox::Vector normalY, MirrorDirection direction);
    mudbox::Mesh* mirrorMesh(const mudbox::Mesh& mesh, const mudbox::Camera& camera, mudbox::Vector centre,
                             MirrorDirection direction);
    CurveTriangulation triangulateViewCurve(QList<mudbox::Vector> points);
    mudbox::Mesh* curveToMesh(QList<mudbox::Vector> points, const mudbox::Geometry& object);

    // The prologue the three actions share: the settings read once before any check, the
    // result's name with the action's suffix, and the one grid transform of the action.
    struct ActionSettings {
        double voxelSize;
        bool replace;
    };
    ActionSettings readActionSettings();
    static QString resultName(const mudbox::Geometry& source, const QString& suffix, bool replace);
    static openvdb::math::Transform::Ptr createGridTransform(double voxelSize);
    // Runs an action's volume work. Should the memory run out all the same (checkVolumeWork
    // refuses what it can foresee), the volume library throws; the action then shows its
    // message and reports false, having changed nothing.
    template <class Work>
    static bool runVolumeWork(Work work);
    // True when every vertex of the geometry's current level lies at a finite world
    // position; the volume library would silently drop the faces of any other vertex.
    static bool hasFinitePositions(const mudbox::Geometry& geometry);
    // The checks every volume action makes of its sources, in this order: all closed
    // ("Geometry must be closed to process."), then all positions finite. Shows the
    // message of the first that fails and returns false.
    static bool checkVolumeSources(std::initializer_list<const mudbox::Geometry*> sources);

    // One surface that an action turns into a grid, and how much of it the action holds at
    // its peak. The action turns its sources into grids one at a time: the largest of those
    // conversions counts whole. On top of that each source counts by its weights: of its grid (the grids
    // and copies held beside the conversion, as a multiple of one grid) and of its surface's
    // quads (its share of the new mesh). Where the action has an `other` surface, the grid
    // weight of the leaves that both bands reach (`gridWeightShared`) is apart from the rest,
    // and so are the mesh weights of the quads within the other surface's box: those in the
    // leaves both reach (`meshWeightShared`: where the surfaces run together) and the rest
    // (`meshWeightWithin`: where they meet or one lies inside the other).
    struct VolumeSource {
        const mudbox::Geometry* geometry;
        double gridWeight;
        double meshWeight;
        double meshWeightWithin = 0.0;
        const mudbox::Geometry* other = nullptr;
        double gridWeightShared = 0.0;
        double meshWeightShared = 0.0;
    };
    // An action's volume work: what it holds whatever its sources (its own scratch memory,
    // and more on every worker thread; megabytes of 2^20 bytes), and its sources.
    struct VolumeWork {
        double fixedMegabytes;
        double megabytesPerThread;
        std::vector<VolumeSource> sources;
    };
    // The checks made of the volume work itself, before any call into the volume library:
    // single floats hold every source at the voxel size (fitsFloatPrecision); then the
    // work's estimate fits in the memory the process can have. Shows the message of the
    // first that fails and returns false.
    static bool checkVolumeWork(const VolumeWork& work, double voxelSize);
    // The bytes by which the volume work of an action raises the resident size of the
    // process at its peak, the new meshes included.
    static double estimateWork(const VolumeWork& work, double voxelSize);
    // Each action's volume work.
    static VolumeWork doviDuviWork(const mudbox::Geometry& source);
    static VolumeWork booleanWork(const mudbox::Geometry& a, const mudbox::Geometry& b, BoolType type);
    static VolumeWork zuvaRozWork(const mudbox::Geometry& object, const mudbox::Geometry& cutter,
                                  const std::vector<mudbox::Geometry*>& images, bool split);
    // What the volume work on one surface reaches at a voxel size.
    struct SurfaceExtent {
        // The voxel faces the surface crosses, about the number of quads a remesh makes of
        // it: its world area projected onto the three axis planes, over a voxel face.
        double quads = 0.0;
        // The blocks of the grid's tree that the narrow band around the surface reaches,
        // each allocated whole however little of it the band fills: leaves of 8³ voxels,
        // internal nodes of 4096³ voxels.
        double leaves = 0.0;
        double upperNodes = 0.0;
        // Of the quads, those of the faces whose middle lies within the box of the other
        // surface given (widened by the band): where two sources meet.
        double quadsWithin = 0.0;
        // The leaves counted one by one (those of faces a few leaves across, and the corners
        // of larger ones), each once, in order.
        std::vector<std::uint64_t> leafKeys;
        // The share of the quads on faces that lie inside the source's other parts, which a
        // remesh does not keep.
        double hidden = 0.0;
    };
    static SurfaceExtent measureSurface(const mudbox::Geometry& geometry, double voxelSize,
                                        const mudbox::Geometry* other = nullptr);
    // The share of the extent's leaves counted one by one that the other's band reaches too.
    static double sharedLeaves(const SurfaceExtent& extent, const SurfaceExtent& other);
    // Whether single floats hold the geometry's volume work at the voxel size: at every
    // world coordinate of its vertices, widened by the narrow band, neighbouring floats lie
    // at most an eighth of a voxel apart, in world units (the host's positions, the surface
    // the volume library gives back) and in voxels (the points the library is given).
    static bool fitsFloatPrecision(const mudbox::Geometry& geometry, double voxelSize);
    // The bytes the process can still take: the memory available on the machine or, when
    // the process's address space is limited, what is left of it, whichever is smaller.
    static double availableMemory();
    // Replaces availableMemory() with a fixed budget (bytes); negative: none (tests).
    static void setMemoryBudget(double bytes);
};

template <class Work>
bool RaziVadov::runVolumeWork(Work work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        showError(QStringLiteral("Not enough memory to process at this density."));
        return false;
    }
}

// Shows the RaziVadov window, building it when there is none.
void showRaziVadov();
