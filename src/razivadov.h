// The RaziVadov window: remeshing (DoviDuvi), Booleans (VuviVodu) and view-curve cuts
// (ZuvaRoz) of closed objects through a level-set volume.
#pragma once

#include "meshutils.h"
#include "sceneoperation.h"
#include "scenewatcher.h"
#include "volumememoryguard.h"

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
    // Runs an action's volume work under a memory guard (volumememoryguard.h), which the
    // work hands to every step. When the guard refuses, or the memory runs out all the same
    // (the volume library then throws), the work has freed all it held and changed nothing:
    // the action shows its message and reports false.
    template <class Work>
    static bool runVolumeWork(Work work);
    // True when every vertex of the geometry's current level lies at a finite world
    // position; the volume library would silently drop the faces of any other vertex.
    static bool hasFinitePositions(const mudbox::Geometry& geometry);
    // The checks every volume action makes of its sources, in this order: all closed
    // ("Geometry must be closed to process."), then all positions finite. Shows the
    // message of the first that fails and returns false.
    static bool checkVolumeSources(std::initializer_list<const mudbox::Geometry*> sources);

    // The checks made of the volume work itself, before any call into the volume library:
    // single floats hold every source at the voxel size (fitsFloatPrecision); then the
    // memory the process can have holds at least the least any of the sources' conversions
    // takes (VolumeMemoryGuard::leastConversionNeed). Shows the message of the first that
    // fails and returns false.
    static bool checkVolumeWork(const std::vector<const mudbox::Geometry*>& sources, double voxelSize);
    // Whether single floats hold the geometry's volume work at the voxel size: at every
    // world coordinate of its vertices, widened by the narrow band, neighbouring floats lie
    // at most an eighth of a voxel apart, in world units (the host's positions, the surface
    // the volume library gives back) and in voxels (the points the library is given).
    static bool fitsFloatPrecision(const mudbox::Geometry& geometry, double voxelSize);

    // The steps of the volume work under a memory guard: each checks its need first and gives
    // nothing (null, false) once the guard has refused, what it made being freed.
    // A grid of the geometry, as geoToGrid makes it, the conversion stopped by the guard.
    static openvdb::FloatGrid::Ptr geoToGrid(const mudbox::Geometry& geometry,
                                             const openvdb::math::Transform& transform, VolumeMemoryGuard& guard);
    // The Boolean of the two grids: the result in `a`, `b` left empty.
    static bool combineGrids(openvdb::FloatGrid& a, openvdb::FloatGrid& b, BoolType type, VolumeMemoryGuard& guard);
    // The zero isosurface of the grid as the volume library gives it, and the new host
    // geometry made of it (gridToGeo's two halves).
    struct Surface {
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec4I> quads;
    };
    static bool meshGrid(const openvdb::FloatGrid& grid, Surface& surface, VolumeMemoryGuard& guard);
    static mudbox::Geometry* surfaceToGeo(Surface& surface, QString name, mudbox::Vector& centre);
};

template <class Work>
bool RaziVadov::runVolumeWork(Work work) {
    bool done = false;
    {
        VolumeMemoryGuard guard;
        try {
            work(guard);
            done = !guard.refused();
        } catch (const std::bad_alloc&) {
            guard.refuse();
        }
    }
    if (!done) showError(QStringLiteral("Not enough memory to process at this density."));
    return done;
}

// Shows the RaziVadov window, building it when there is none.
void showRaziVadov();
