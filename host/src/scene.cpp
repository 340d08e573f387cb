// Curves, the camera and the scene.
#include <mudbox/scene.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace mudbox {

// ---------------------------------------------------------------------------------------
// Curves

ClassDesc CurveBase::s_cCurveBaseClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("CurveBase"),
                                       QStringLiteral("CurveBase"), nullptr);
CurveBase::~CurveBase() = default;
const ClassDesc* CurveBase::RuntimeClass() const { return &s_cCurveBaseClass; }
const ClassDesc* CurveBase::StaticClass() { return &s_cCurveBaseClass; }

// The parent is CurveBase, whose own parent is Node, so IsKindOf succeeds for either ancestor.
ClassDesc MudboxCurve::s_cMudboxCurveClass(&CurveBase::s_cCurveBaseClass, &CurveBase::s_cCurveBaseClass,
                                           QStringLiteral("MudboxCurve"), QStringLiteral("MudboxCurve"), nullptr);
MudboxCurve::MudboxCurve(int type) : m_iType(type) {}
MudboxCurve::~MudboxCurve() = default;
const ClassDesc* MudboxCurve::RuntimeClass() const { return &s_cMudboxCurveClass; }
const ClassDesc* MudboxCurve::StaticClass() { return &s_cMudboxCurveClass; }

// ---------------------------------------------------------------------------------------
// Camera

ClassDesc Camera::s_cCameraClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Camera"),
                                 QStringLiteral("Camera"), nullptr);
Camera::Camera() = default;
Camera::~Camera() = default;
const ClassDesc* Camera::RuntimeClass() const { return &s_cCameraClass; }
const ClassDesc* Camera::StaticClass() { return &s_cCameraClass; }

// The stored up is rebuilt from side and view, so the up passed in only picks the roll and does
// not need to be exact.
void Camera::LookAt(const Vector& eye, const Vector& target, const Vector& up) {
    const Vector view = (target - eye).Normalized();
    if (view == Vector()) return;  // no direction to look in: the camera stays as it was
    Vector side = (view & up).Normalized();
    if (side == Vector()) {
        // up along the line of sight: take the axis least aligned with it instead
        const Vector ax = std::fabs(view.y) < 0.9f ? Vector(0, 1, 0) : Vector(0, 0, 1);
        side = (view & ax).Normalized();
    }
    // The members are assigned only once both directions are usable, so an early return leaves the
    // whole frame unchanged.
    m_vEye = eye;
    m_vView = view;
    m_vSide = side;
    m_vUp = (side & view).Normalized();
}

namespace {
const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
}

// Returns x and y as fractions of the half extents at the point's depth, so the view's edges map
// to -1 and 1, and z as the depth. For example, with a perspective fov of 90, aspect 1 and depth
// 2, halfHeight is 2·tan 45° = 2, so an offset of 1 along up gives y = 0.5.
Vector Camera::WorldToScreen(const Vector& world) const {
    const Vector d = world - m_vEye;
    const float depth = d | m_vView;
    float halfWidth, halfHeight;  // the view's half extents at this depth
    // In orthographic mode the extents do not depend on depth, so a depth of 0 is projected
    // normally.
    if (m_bOrthographic) {
        halfHeight = m_fOrthoHeight * 0.5f;
    } else {
        if (depth == 0.0f) return Vector(0.0f, 0.0f, 0.0f);  // in the eye's plane: no projection
        halfHeight = depth * std::tan(m_fFov * 0.5f * kDegreesToRadians);
    }
    halfWidth = halfHeight * m_fAspect;
    return Vector((d | m_vSide) / halfWidth, (d | m_vUp) / halfHeight, depth);
}

// Inverts WorldToScreen by rebuilding the point from the eye and the three axes. With a
// perspective camera, a depth of 0 makes both extents 0, so any x and y give the eye position.
Vector Camera::ScreenToWorld(const Vector& screen) const {
    const float depth = screen.z;
    const float halfHeight =
        m_bOrthographic ? m_fOrthoHeight * 0.5f : depth * std::tan(m_fFov * 0.5f * kDegreesToRadians);
    const float halfWidth = halfHeight * m_fAspect;
    return m_vEye + m_vView * depth + m_vSide * (screen.x * halfWidth) + m_vUp * (screen.y * halfHeight);
}

// ---------------------------------------------------------------------------------------
// Scene

ClassDesc Scene::s_cSceneClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Scene"),
                               QStringLiteral("Scene"), nullptr);

// The scene holds its camera directly rather than through the owned list, and it enters the camera
// in the registry so the camera has an ID.
Scene::Scene() : m_pCamera(new Camera) {
    m_pCamera->Initialize();
    m_pCamera->SetName(QStringLiteral("Camera"));
}

// Every list that points at geometries, curves or listeners is emptied before the owned nodes are
// released.
Scene::~Scene() {
    m_aGeometries.clear();
    m_aInScene.clear();
    m_aSelected.clear();
    m_aCurves.clear();
    m_aSelectedCurves.clear();
    m_aListeners.clear();
    m_pActive = nullptr;
    // Newest first: a geometry goes before the meshes made for it.
    while (!m_aOwned.empty()) m_aOwned.pop_back();
    m_aOwnedSet.clear();
    delete m_pCamera;
}

const ClassDesc* Scene::RuntimeClass() const { return &s_cSceneClass; }
const ClassDesc* Scene::StaticClass() { return &s_cSceneClass; }

// The set stops a node from being added to the owned list twice, and a null node is ignored.
void Scene::Adopt(Node* n) {
    if (!n || !m_aOwnedSet.insert(n).second) return;
    m_aOwned.emplace_back(n);
}

// The mesh is owned and entered in the registry, but it is not added to the scene's geometries.
Mesh* Scene::CreateMesh(Topology::FaceType type) {
    auto* mesh = new SubdivisionLevel(type);
    Adopt(mesh);
    mesh->Initialize();
    return mesh;
}

// Unlike a mesh, a new curve goes straight into the curve list, so it can be selected at once.
MudboxCurve* Scene::CreateCurve(int type) {
    auto* curve = new MudboxCurve(type);
    Adopt(curve);
    curve->Initialize();
    m_aCurves.push_back(curve);
    return curve;
}

// The set answers for absent geometries without a linear search; the find is still needed to get
// the position.
int Scene::GeometryIndex(const class Geometry* g) const {
    if (!Contains(g)) return -1;
    const auto it = std::find(m_aGeometries.begin(), m_aGeometries.end(), g);
    return it == m_aGeometries.end() ? -1 : static_cast<int>(it - m_aGeometries.begin());
}

// The second argument is unused, and new geometries are always appended. The geometry is not
// adopted. Adding A, then B, then A again returns 0, 1 and then 0, and the repeat sends no event.
int Scene::AddGeometry(class Geometry* g, int) {
    if (!g) return -1;
    if (!m_aInScene.insert(g).second) return GeometryIndex(g);
    m_aGeometries.push_back(g);
    const int index = static_cast<int>(m_aGeometries.size()) - 1;
    notify(GeometryAdded, g);
    return index;
}

// The selection and the active geometry are cleared first, so listeners see a consistent scene.
// The geometry itself is not released.
bool Scene::RemoveGeometry(class Geometry* g) {
    const int index = GeometryIndex(g);
    if (index < 0) return false;
    m_aGeometries.erase(m_aGeometries.begin() + index);
    m_aInScene.erase(g);
    m_aSelected.erase(std::remove(m_aSelected.begin(), m_aSelected.end(), g), m_aSelected.end());
    if (m_pActive == g) m_pActive = nullptr;
    notify(GeometryRemoved, g);
    return true;
}

// Listeners are kept by ID, so one destroyed without removing itself is caught in notify through
// ByID. A node with ID 0 is refused, and repeats are ignored.
void Scene::AddListener(Node* listener) {
    if (!listener || !listener->ID()) return;
    if (std::find(m_aListeners.begin(), m_aListeners.end(), listener->ID()) == m_aListeners.end())
        m_aListeners.push_back(listener->ID());
}

void Scene::RemoveListener(Node* listener) {
    if (!listener) return;
    m_aListeners.erase(std::remove(m_aListeners.begin(), m_aListeners.end(), listener->ID()), m_aListeners.end());
}

void Scene::notify(Event event, class Geometry* g) {
    if (m_aListeners.empty()) return;
    // The listeners of now; each is looked up again before it is told, as an earlier one
    // may have taken it off (or destroyed it).
    const std::vector<int> listeners = m_aListeners;
    // For example, with listeners [3, 5], if 3's handler removes 5, the check below skips 5.
    for (int id : listeners) {
        if (std::find(m_aListeners.begin(), m_aListeners.end(), id) == m_aListeners.end()) continue;
        // An ID that no longer resolves belongs to a destroyed node, so its entry is dropped
        // rather than told.
        if (Node* listener = Node::ByID(id))
            listener->OnNodeEvent(event, g);
        else
            m_aListeners.erase(std::remove(m_aListeners.begin(), m_aListeners.end(), id), m_aListeners.end());
    }
}

// Null clears the active geometry, while a geometry not in the scene is ignored and the current
// one stays.
void Scene::SetActiveGeometry(class Geometry* g) {
    if (!g || Contains(g)) m_pActive = g;
}

// Replaces the whole selection in the given order, skipping geometries not in the scene and later
// repeats. For example, [A, X, A, B] with X absent gives [A, B].
void Scene::SetSelectedGeometries(const std::vector<class Geometry*>& geometries) {
    m_aSelected.clear();
    std::unordered_set<const class Geometry*> taken;
    for (class Geometry* g : geometries)
        if (Contains(g) && taken.insert(g).second) m_aSelected.push_back(g);
}

// Selecting an already selected geometry, or deselecting an unselected one, changes nothing. A
// newly selected geometry goes to the end.
void Scene::SelectGeometry(class Geometry* g, bool selected) {
    const auto it = std::find(m_aSelected.begin(), m_aSelected.end(), g);
    if (!selected) {
        if (it != m_aSelected.end()) m_aSelected.erase(it);
    } else if (it == m_aSelected.end() && Contains(g)) {
        m_aSelected.push_back(g);
    }
}

// The state is captured as IDs rather than pointers, so Restore can check each one against the
// registry. An active value of 0 means no active geometry.
Scene::Arrangement Scene::CurrentArrangement() const {
    Arrangement a;
    a.order.reserve(m_aGeometries.size());
    for (const class Geometry* g : m_aGeometries) a.order.push_back(g->ID());
    for (const class Geometry* g : m_aSelected) a.selected.push_back(g->ID());
    for (const CurveBase* c : m_aSelectedCurves) a.selectedCurves.push_back(c->ID());
    a.active = m_pActive ? m_pActive->ID() : 0;
    return a;
}

// Only geometries named in the arrangement move, and they move only within the slots they already
// hold. For example, with [A, X, B] and order [B, A], the places are {0, 2}, the listed geometries
// sort to [B, A], and the result is [B, X, A].
void Scene::Restore(const Arrangement& arrangement) {
    std::unordered_map<int, size_t> rank;
    for (size_t i = 0; i < arrangement.order.size(); ++i) rank.emplace(arrangement.order[i], i);
    // The places the arrangement's objects hold now, refilled with them in its order.
    std::vector<size_t> places;
    std::vector<class Geometry*> listed;
    for (size_t i = 0; i < m_aGeometries.size(); ++i) {
        if (!rank.count(m_aGeometries[i]->ID())) continue;
        places.push_back(i);
        listed.push_back(m_aGeometries[i]);
    }
    std::sort(listed.begin(), listed.end(),
              [&rank](const class Geometry* a, const class Geometry* b) { return rank[a->ID()] < rank[b->ID()]; });
    for (size_t k = 0; k < places.size(); ++k) m_aGeometries[places[k]] = listed[k];

    // An ID that no longer resolves, or that names a geometry not in the scene, becomes null, so a
    // removed active geometry is cleared.
    const auto resolve = [this](int id) {
        class Geometry* g = node_cast<class Geometry>(Node::ByID(id));
        return g && Contains(g) ? g : nullptr;
    };
    m_pActive = resolve(arrangement.active);
    std::vector<class Geometry*> selection;
    for (int id : arrangement.selected) selection.push_back(resolve(id));
    SetSelectedGeometries(selection);
    std::vector<MudboxCurve*> curves;
    // Curves are looked up by ID as well, and SetSelectedCurves keeps only those still in the
    // curve list.
    for (int id : arrangement.selectedCurves) curves.push_back(node_cast<MudboxCurve>(Node::ByID(id)));
    SetSelectedCurves(curves);
}

// Keeps the given order and skips nulls, curves not in the list and repeats.
void Scene::SetSelectedCurves(const std::vector<MudboxCurve*>& curves) {
    m_aSelectedCurves.clear();
    for (MudboxCurve* c : curves)
        if (c && std::find(m_aCurves.begin(), m_aCurves.end(), c) != m_aCurves.end() &&
            std::find(m_aSelectedCurves.begin(), m_aSelectedCurves.end(), c) == m_aSelectedCurves.end())
            m_aSelectedCurves.push_back(c);
}

// Returns the former index, or -1 if the curve is absent, so AddCurve can put the curve back where
// it was. The curve stays owned by the scene.
int Scene::RemoveCurve(MudboxCurve* curve) {
    const auto it = std::find(m_aCurves.begin(), m_aCurves.end(), curve);
    if (it == m_aCurves.end()) return -1;
    const int index = static_cast<int>(it - m_aCurves.begin());
    m_aCurves.erase(it);
    m_aSelectedCurves.erase(std::remove(m_aSelectedCurves.begin(), m_aSelectedCurves.end(), curve), m_aSelectedCurves.end());
    return index;
}

// Only a curve the scene owns and has not already listed is accepted. An index out of range,
// including -1, appends, so with three curves an index of 5 becomes 3.
void Scene::AddCurve(MudboxCurve* curve, int index) {
    if (!curve || !m_aOwnedSet.count(curve) || std::find(m_aCurves.begin(), m_aCurves.end(), curve) != m_aCurves.end())
        return;
    if (index < 0 || index > static_cast<int>(m_aCurves.size())) index = static_cast<int>(m_aCurves.size());
    m_aCurves.insert(m_aCurves.begin() + index, curve);
}

}  // namespace mudbox
