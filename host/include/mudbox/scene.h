// Curves, cameras and the scene.
#pragma once

#include <mudbox/math.h>
#include <mudbox/mesh.h>
#include <mudbox/node.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace mudbox {

// A point of a curve as it lies on a surface.
class SurfacePoint {
public:
    SurfacePoint() = default;
    SurfacePoint(const Vector& position, const Vector& normal) : m_vPosition(position), m_vNormal(normal) {}
    Vector WorldPosition() const { return m_vPosition; }
    // The surface normal at the point; (0, 0, 0) when the point is not on a mesh.
    Vector WorldNormal() const { return m_vNormal; }

private:
    Vector m_vPosition, m_vNormal;
};

class CurveBase : public Node {
public:
    ~CurveBase() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cCurveBaseClass;

protected:
    CurveBase() = default;
};

// A curve of the scene. Type 0 is drawn on a mesh: its points are world positions, each
// with the normal of the surface under it (zero for a point off the mesh). Type 1 is drawn
// in the view: its points are view positions, x from -aspect to +aspect and y from -1 to 1
// (x divided by the camera's aspect ratio is what Camera::ScreenToWorld takes), z unused.
class MudboxCurve : public CurveBase {
public:
    explicit MudboxCurve(int type = 0);
    ~MudboxCurve() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cMudboxCurveClass;

    int CurveType() const { return m_iType; }
    unsigned int PointCount() const { return static_cast<unsigned int>(m_aPoints.size()); }
    Vector PointPosition(unsigned int i) const { return m_aPoints[i].WorldPosition(); }
    SurfacePoint* Point(unsigned int i) { return &m_aPoints[i]; }
    const SurfacePoint* Point(unsigned int i) const { return &m_aPoints[i]; }
    bool IsClosed() const { return m_bClosed; }

    void SetClosed(bool closed) { m_bClosed = closed; }
    void AddPoint(const Vector& position, const Vector& normal = Vector()) {
        m_aPoints.emplace_back(position, normal);
    }

private:
    int m_iType;
    bool m_bClosed = false;
    std::vector<SurfacePoint> m_aPoints;
};

// A perspective or orthographic camera looking from its position along its view axis.
//
// WorldToScreen gives x and y in normalised view coordinates (-1 to 1 across the view)
// and, as z, the depth: the distance of the point in front of the camera along the view
// axis. ScreenToWorld is its exact inverse.
class Camera : public Node {
public:
    Camera();
    ~Camera() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cCameraClass;

    // Places the camera at eye looking at target; up is made orthogonal to the view.
    void LookAt(const Vector& eye, const Vector& target, const Vector& up = Vector(0, 1, 0));
    void SetFieldOfView(float degrees) { m_fFov = degrees; }   // vertical, perspective
    void SetAspectRatio(float aspect) { m_fAspect = aspect; }  // width / height
    void SetOrthographic(bool ortho) { m_bOrthographic = ortho; }
    void SetOrthoHeight(float height) { m_fOrthoHeight = height; }  // view height in world units

    Vector Position() const { return m_vEye; }
    float FieldOfView() const { return m_fFov; }
    bool IsOrthographic() const { return m_bOrthographic; }
    float OrthoHeight() const { return m_fOrthoHeight; }
    float AspectRatio() const { return m_fAspect; }

    // Unit vectors: the line of sight, the view's up and its right-hand side.
    Vector ViewAxis() const { return m_vView; }
    Vector UpAxis() const { return m_vUp; }
    Vector SideAxis() const { return m_vSide; }

    Vector WorldToScreen(const Vector& world) const;
    Vector ScreenToWorld(const Vector& screen) const;

private:
    Vector m_vEye{0, 0, 100};
    Vector m_vView{0, 0, -1}, m_vUp{0, 1, 0}, m_vSide{1, 0, 0};
    float m_fFov = 45.0f;
    float m_fAspect = 1.0f;
    bool m_bOrthographic = false;
    float m_fOrthoHeight = 100.0f;
};

// The scene: the geometries in it (in order), the active geometry, the selection, the
// curves and the camera. It also owns every geometry, mesh and curve the host creates,
// in the scene or out of it, until the host shuts down.
class Scene : public Node {
public:
    Scene();
    ~Scene() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cSceneClass;

    // A new empty mesh of quads (1) or triangles (0); in fact a SubdivisionLevel.
    Mesh* CreateMesh(Topology::FaceType type);
    // A new curve (type 0 on a mesh, 1 in the view), in the scene's curve list.
    MudboxCurve* CreateCurve(int type);

    unsigned int GeometryCount() const { return static_cast<unsigned int>(m_aGeometries.size()); }
    class Geometry* Geometry(unsigned int i) const { return m_aGeometries[i]; }
    // Index in the scene, or -1.
    int GeometryIndex(const class Geometry* g) const;
    bool Contains(const class Geometry* g) const { return m_aInScene.count(g) != 0; }
    // Appends the geometry (nothing when it is null or already in the scene); returns its index.
    int AddGeometry(class Geometry* g, int flags = 0);
    // Takes it out of the scene, the selection and the active slot. It stays valid and
    // can be added again. False when it was not in the scene.
    bool RemoveGeometry(class Geometry* g);

    // Listeners: nodes told of the geometries that enter and leave the scene, as a plug-in
    // window that remembers some of them must be. Right after AddGeometry puts a geometry
    // in the scene, and right after RemoveGeometry takes one out (an undo, a redo, any
    // operation or edit), the scene calls each listener's OnNodeEvent with GeometryAdded or
    // GeometryRemoved and the geometry, in the order the listeners were added. Listeners
    // are kept by node ID (AddListener ignores a node without one, or one listening
    // already): a listener destroyed without RemoveListener is passed over. A listener may
    // change the scene or the listeners from OnNodeEvent; a listener added then is told of
    // the next change, one removed then is told no more.
    enum Event { GeometryAdded = 1, GeometryRemoved = 2 };
    void AddListener(Node* listener);
    void RemoveListener(Node* listener);

    class Geometry* ActiveGeometry() const { return m_pActive; }
    void SetActiveGeometry(class Geometry* g);

    unsigned int SelectedGeometryCount() const { return static_cast<unsigned int>(m_aSelected.size()); }
    class Geometry* SelectedGeometry(unsigned int i) const { return m_aSelected[i]; }
    // Exactly these geometries selected, in this order (those not in the scene are passed over).
    void SetSelectedGeometries(const std::vector<class Geometry*>& geometries);
    void SelectGeometry(class Geometry* g, bool selected = true);

    unsigned int CurveCount() const { return static_cast<unsigned int>(m_aCurves.size()); }
    MudboxCurve* Curve(unsigned int i) const { return m_aCurves[i]; }
    unsigned int SelectedCurveCount() const { return static_cast<unsigned int>(m_aSelectedCurves.size()); }
    CurveBase* SelectedCurve(unsigned int i) const { return m_aSelectedCurves[i]; }
    void SetSelectedCurves(const std::vector<MudboxCurve*>& curves);
    // Takes the curve out of the curve list and the selection; it stays valid and can be
    // added again. Its index in the list, or -1 when it was not there.
    int RemoveCurve(MudboxCurve* curve);
    // Puts a curve the scene made back into the list at index (at the end when the index is
    // out of range); nothing when it is listed already or was not made by this scene.
    void AddCurve(MudboxCurve* curve, int index = -1);

    // The order of the objects, the active object, the selection and the selected curves, by
    // node ID: what the kernel gives back around an undone or redone operation.
    struct Arrangement {
        std::vector<int> order, selected, selectedCurves;
        int active = 0;
    };
    Arrangement CurrentArrangement() const;
    // The objects of the arrangement that are in the scene take its order among the places
    // they hold (any other object keeps its place); the active object, the selection and the
    // selected curves become the arrangement's, less those not in the scene.
    void Restore(const Arrangement& arrangement);

    Camera* ActiveCamera() const { return m_pCamera; }

    // Everything the scene owns (meshes, geometries, curves), in or out of the scene.
    int OwnedObjectCount() const { return static_cast<int>(m_aOwned.size()); }
    // Takes ownership of a host object (geometries made by Geometry::CreateInstances).
    void Adopt(Node* n);

private:
    std::vector<class Geometry*> m_aGeometries;
    std::unordered_set<const class Geometry*> m_aInScene;  // the geometries above, found quickly
    std::vector<class Geometry*> m_aSelected;
    std::vector<MudboxCurve*> m_aCurves;
    std::vector<CurveBase*> m_aSelectedCurves;
    class Geometry* m_pActive = nullptr;
    Camera* m_pCamera;
    std::vector<int> m_aListeners;  // node IDs
    void notify(Event event, class Geometry* g);
    std::vector<std::unique_ptr<Node>> m_aOwned;
    std::unordered_set<const Node*> m_aOwnedSet;  // finds an owned object quickly
};

}  // namespace mudbox
